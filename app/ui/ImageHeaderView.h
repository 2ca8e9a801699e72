#pragma once
// The header of the editors' tables: a section whose model answers an image for the decoration
// role shows that image centred (the marker columns: gender, label, note, media, coordinate).

#include <QHeaderView>

class ImageHeaderView final : public QHeaderView {
    Q_OBJECT
public:
    explicit ImageHeaderView(QWidget *parent = nullptr);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};
