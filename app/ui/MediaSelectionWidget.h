#pragma once
// The floating picker of a medium already in the document: its pictures, sounds, videos and web
// links with a search field over their titles.

#include "app/ui/SelectionListWidget.h"

class BaseMedia;

class MediaSelectionWidget final : public SelectionListWidget {
    Q_OBJECT
public:
    explicit MediaSelectionWidget(ObjectContext *context, QObject *parent = nullptr);

    void searchFieldChanged() override;
    BaseMedia *selectedMedia() const;

    QString nibName() const override { return QStringLiteral("MediaSelectionWidget.nib"); }
    QString title() const override;

protected:
    QString entityName() const override { return QStringLiteral("BaseMedia"); }
    QList<ArrayTableModel::Column> columns() const override;
};
