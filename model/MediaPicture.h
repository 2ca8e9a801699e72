#pragma once
// A picture medium. Its bytes are any picture file the program reads (PNG, JPEG, TIFF, BMP, GIF,
// Photoshop) or a PDF document, kept as stored; the picture of a PDF is its first page rendered
// at one pixel per point. Owned by the context.

#include "model/BaseMedia.h"

#include <QSizeF>

class MediaPicture final : public BaseMedia {
public:
    // The stored bytes; null while the picture has none.
    QByteArray pictureData() const;
    // A null array removes the bytes (and their data object).
    void setPictureData(const QByteArray &data);

    // The picture decoded from the bytes: an image file, a PDF's first page, or an image archived
    // as a keyed archive of its file bytes; null when there are no bytes or none of these reads.
    QImage picture() const override;
    QImage icon() const override;

    // The picture scaled proportionally to touch the size (small pictures grow); null without a
    // picture, for a picture or a size without area.
    QImage thumbnailFittingInSize(const QSizeF &size) const;
    // The same of an image already decoded: for several sizes of one picture, decoded once.
    static QImage thumbnailOfPictureFittingInSize(const QImage &picture, const QSizeF &size);
    // The picture fitted into a smaller size as thumbnailFittingInSize answers it, decoded at that
    // size where the file's format can (a JPEG file decodes at a fraction of its size, several
    // times faster than whole).
    QImage pictureDecodedFittingInSize(const QSizeF &size) const;
    // The same of picture bytes, upright by their EXIF orientation, and when a region (picture
    // fractions from the lower-left corner) is given, of that part alone; null for bytes no image
    // reader reads (PDF and Photoshop files included), or a region without area. Touches no
    // context, so it runs on any thread.
    static QImage pictureDataDecodedFittingInSize(const QByteArray &bytes, const QSizeF &size,
                                                  const QRectF &region = QRectF());
    // The same, cut to the region assigned to the container on its relation; the plain fitted
    // thumbnail when there is no relation, no assignment or the region has no area.
    QImage thumbnailFittingInSizeForMediaContainer(const QSizeF &size, const MediaContainer *container) const;

    // Whether the bytes are a PDF document.
    bool isPDF() const;
    static bool isPDFData(const QByteArray &bytes);
    // The image of picture bytes (a decoded file or a PDF's first page); null when they are none.
    static QImage imageFromPictureData(const QByteArray &bytes);
    // Whether bytes read from a file make a picture: a complete image file or a PDF with a page
    // (an error naming the problem otherwise).
    static Result<void> checkPictureData(const QByteArray &bytes);

    QImage objectIcon() const override;
    QString objectDescription() const override;
    std::shared_ptr<FunctionPaneDescription> objectEditFunctionPaneDescription() const override;
    bool isEmpty() const override;
    std::optional<QString> fileNameForName(const QString &name) const override;
    // Always PNG, whatever the stored format.
    Result<void> saveToPath(const QString &path) const override;
    std::optional<QString> entityNameForMediaRelationAssignment() const override;

    // Writes "pictureData" by name (a QByteArray; an invalid variant removes the bytes).
    Result<void> setValueForUndefinedKey(const QString &key, const QVariant &value) override;

protected:
    std::optional<QVariant> derivedValueForKey(const QString &key) const override;
};
