#pragma once
// The entity layer that gives an object its media: relations (entity "MediaRelation") each linking
// the container to one medium with a float `order`. The container does not own the media; the
// context owns media and relations, and the relations go with the container.
//
// Creating media from files: a file that cannot be read, or whose bytes are not of the kind its
// extension names (a picture that does not decode, a sound or movie Qt Multimedia cannot play),
// answers nullptr with a warning and leaves nothing inserted.

#include "model/NoteContainer.h"

#include <QByteArray>
#include <QList>
#include <QSizeF>

class BaseMedia;
class MediaAudio;
class MediaPicture;
class MediaRelation;
class MediaURL;
class MediaVideo;

class MediaContainer : public NoteContainer {
public:
    // The relation objects, in creation order.
    QList<ManagedObject *> mediaRelations() const;

    // Picture bytes whose resolution is one pixel per point (72 dots per inch). Only the resolution
    // tags of PNG, JPEG, TIFF and BMP files are rewritten, in place, so the pixels and the format
    // stay exactly as they were; any other bytes come back unchanged.
    static QByteArray removeDPIInformationFromImageData(const QByteArray &bytes);
    // Above 512 KiB and with the setting "reduceLargePictureSizesForMedia" on: the picture fitted
    // into 1000 by 1000 pixels (never enlarged) as PNG; otherwise, or for bytes that do not decode,
    // the bytes unchanged.
    static QByteArray checkIfPictureNeedsDownscaling(const QByteArray &bytes);

    // A new medium without title or bytes, linked to the receiver by a new relation; nullptr when
    // the store refuses (logged), leaving nothing inserted.
    MediaPicture *createNewMediaPicture();
    MediaAudio *createNewMediaAudio();
    MediaVideo *createNewMediaVideo();
    MediaURL *createNewMediaURL();

    // A new medium from a file, titled with the file name without its extension. Pictures keep the
    // bytes of a PDF exactly and pass other files through the size reduction and the resolution
    // rewrite; sounds and videos keep the bytes and the extension as written (`suffix`).
    MediaPicture *createNewMediaPictureWithPath(const QString &path);
    MediaAudio *createNewMediaAudioWithPath(const QString &path);
    MediaVideo *createNewMediaVideoWithPath(const QString &path);
    // A new web link to the text as given.
    MediaURL *createNewMediaURLWithPath(const QString &url);
    // The kind by the lower-cased extension: jpg, jpeg, png, psd, pdf, bmp, tiff a picture; mov,
    // m4v, avi a video; mp3, aiff, m4a a sound; nullptr for any other extension.
    BaseMedia *createNewMediaWithPath(const QString &path);

    // Links a medium to the receiver; the existing relation when it is linked already (nothing
    // changes). nullptr for no medium, one of another context or a refused insertion (logged).
    MediaRelation *addMedia(BaseMedia *media);
    // Deletes the relation; the medium stays.
    void removeMediaRelation(MediaRelation *relation);
    // Deletes the relation, then the medium when no container shows it any more.
    void removeMediaRelationAndMediaIfEmpty(MediaRelation *relation);
    // Deletes the medium from every container that shows it.
    void removeMedia(BaseMedia *media);
    // Puts the medium's relation behind the receiver's last one (order of the last + 100); a lone
    // relation gets 1000 whatever it holds.
    void orderMediaToBack(BaseMedia *media);

    // The media of the relations by ascending order; relations without a medium are skipped.
    QList<BaseMedia *> allMedia() const;
    // The number of relations whose medium is a T (or below it).
    template <typename T> int mediaCountOfClass() const
    {
        int count = 0;
        const QList<ManagedObject *> relations = mediaRelations();
        for (const ManagedObject *relation : relations) {
            if (dynamic_cast<const T *>(relation->objectForKey(QStringLiteral("baseMedia"))))
                ++count;
        }
        return count;
    }
    bool hasMedia() const;
    // "HasMediaIcon.png" when the receiver has media, else null.
    QImage hasMediaIcon() const;

    // The first picture in ascending order; nullptr when there is none.
    MediaPicture *findBestMediaPictureRepresentation() const;
    // That picture's thumbnail fitted into the size, cut to the region assigned to the receiver;
    // null when the receiver has no picture.
    virtual QImage bestImageWithSize(const QSizeF &size) const;

    bool isEmpty() const override;

protected:
    std::optional<QVariant> derivedValueForKey(const QString &key) const override;

private:
    // The medium of the entity with its relation to the receiver; nullptr (logged) when refused.
    BaseMedia *insertMediaWithRelation(const QString &entityName);
    // The relations by ascending order.
    QList<MediaRelation *> sortedMediaRelations() const;
};
