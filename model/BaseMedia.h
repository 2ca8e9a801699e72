#pragma once
// A medium: a picture, sound, video or web link that containers show through media relations.
// The bytes of pictures, sounds and videos live in a data object of their own beside the medium
// (entities "MediaPictureData", "MediaAudioData", "MediaVideoData"), which exists exactly while
// the medium has bytes. Media, their relations and data objects are owned by the context.
//
// A medium is itself a source container, so it has notes, citations and media of its own.

#include "model/SourceContainer.h"
#include "platform/media/MediaPlayback.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class MediaRelation;

class BaseMedia : public SourceContainer {
public:
    // Registers the classes of the media entities, their relations and region assignments, and
    // their derived-key dependencies; further calls do nothing.
    static void registerMediaClasses();

    // Stored keys.
    QString title() const;
    void setTitle(const QString &title);
    // The links to the containers that show the medium, in creation order.
    QList<MediaRelation *> mediaContainerRelations() const;

    // The relation that links the medium to the container; nullptr when there is none.
    MediaRelation *findRelationToMediaContainer(const MediaContainer *container) const;
    // The objectDescription of every related container, joined by ", " (a relation without a
    // container adds an empty part); empty without relations.
    QString objectDescriptionsForAllRelatedMediaContainers() const;

    // The image that stands for the medium; the base answers icon().
    virtual QImage picture() const;
    // The small image of the medium; null in the base.
    virtual QImage icon() const;
    // The file name under which the medium is written out for a base name; nullopt when it is
    // never written out.
    virtual std::optional<QString> fileNameForName(const QString &name) const;
    // Writes the medium to the file; an error with a message when there is nothing to write or
    // the file cannot be written.
    virtual Result<void> saveToPath(const QString &path) const;
    // The assignment entity of the medium's relations; nullopt for media without regions.
    virtual std::optional<QString> entityNameForMediaRelationAssignment() const;

    // Bookmarked media carry the bookmark badge on their label image.
    QImage labelImage() const override;
    // Not empty with a title; otherwise the test of the container layers.
    bool isEmpty() const override;

protected:
    // What the playback service (MediaPlayback::service()) makes of stored sound or movie bytes;
    // the suffix is the format hint.
    using Playback = MediaPlayback::Probe;
    static Playback probePlayback(const QByteArray &bytes, const QString &suffix, bool wantFirstFrame);
    // The same in the background: answer runs from the main event loop on a later turn.
    static void backgroundPlayback(const QByteArray &bytes, const QString &suffix, bool wantFirstFrame,
                                   MediaPlayback::Answer answer);
    // A new image of the source rectangle of the image (Qt's top-down pixels), scaled
    // proportionally to touch the size and rounded to whole pixels, copied at full opacity; null
    // for a null image, a rectangle or a size without area.
    static QImage thumbnailOfImage(const QImage &image, const QRectF &sourceRect, const QSizeF &size);

    std::optional<QVariant> derivedValueForKey(const QString &key) const override;

    // The bytes of the data object; a null array while there is none.
    QByteArray storedBytes() const;
    bool hasStoredBytes() const;
    // Replaces the bytes: a null array deletes the data object, other bytes go into the existing
    // one or into a new one of dataEntity linked back through backKey. Observers of bytesKey hear
    // of the change.
    void replaceStoredBytes(const QByteArray &bytes, const QString &dataEntity, const QString &backKey,
                            const QString &bytesKey);
    // Writes bytes to the file (not atomically); the error names the path and the reason.
    static Result<void> writeBytesToPath(const QByteArray &bytes, const QString &path);
    // "%@ - %@"-style descriptions of audio, video and links: the localised format of the key with
    // the title and the container descriptions.
    QString localizedDescription(const QString &formatKey) const;
    // The format filled with the title and the containers' descriptions; without containers the
    // separator before their place is left out, so nothing dangles at the end.
    QString descriptionWithFormat(const QString &format) const;
    // The editor pane of the given name with the medium under "mediaObject".
    std::shared_ptr<FunctionPaneDescription> editPaneDescription(const QString &paneName) const;
};
