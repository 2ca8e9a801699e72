#pragma once
// A chart drawing kept in the document: its drawables as the layer's archive, a thumbnail, a
// title and whether it prints tiled over several pages. Owned by the context.
//
// The thumbnail is stored as PNG bytes: the largest picture of the chart's proportions that fits
// 256 by 256 points.

#include "model/SavedView.h"

#include <QImage>

#include <memory>

class Drawplane;

class SavedChart final : public SavedView {
public:
    static constexpr int thumbnailSide = 256;

    QString title() const;
    void setTitle(const QString &title);
    QByteArray drawplaneData() const;
    void setDrawplaneData(const QByteArray &data);
    QByteArray thumbnailData() const;
    void setThumbnailData(const QByteArray &data);
    // An absent value reads as false.
    bool printToMultiplePages() const;
    void setPrintToMultiplePages(bool multiple);

    // A new layer with the stored drawing read into it; empty when there is none or it does not read.
    std::unique_ptr<Drawplane> drawplane() const;
    // The thumbnail on a white rounded card with a drop shadow, 64 points larger than the
    // thumbnail (whose width is forced to 256); a null image without a stored thumbnail.
    QImage thumbnailWithFrame() const;

    // Stored thumbnail bytes as a picture; null when they do not decode or claim a picture far larger
    // than a thumbnail (refused before any memory is taken for it).
    static QImage thumbnailFromData(const QByteArray &data);
    // The thumbnail of a layer as it is stored: the layer's picture scaled, up or down, to the
    // largest size of its proportions inside 256 by 256, as PNG; empty for an empty layer.
    static QByteArray thumbnailDataForDrawplane(const Drawplane &layer);
    // A picture scaled, up or down, to the largest size of its proportions inside 256 by 256;
    // null for a null picture.
    static QImage thumbnailOfPicture(const QImage &picture);
    // The same inside side by side (the web site's chart list).
    static QImage thumbnailOfPicture(const QImage &picture, int side);
    // Stores the layer's drawing and thumbnail (no thumbnail for an empty layer).
    void setDrawplane(const Drawplane &layer);
};
