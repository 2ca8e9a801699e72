#include "model/MediaVideo.h"

#include "platform/images/Images.h"

#include <QCache>
#include <QCryptographicHash>
#include <QtDebug>

namespace {

const QString videoDataKey = QStringLiteral("videoData");
const QString suffixKey = QStringLiteral("suffix");
// How long the decoder may take for the first frame or to tell whether bytes are a movie.
constexpr int probeTimeoutMs = 5000;

// Poster frames by the digest of the movie bytes, misses included (as null images), so that lists
// showing the icon decode each movie once.
QCache<QByteArray, QImage> &posterFrames()
{
    static QCache<QByteArray, QImage> cache(16);
    return cache;
}

} // namespace

QByteArray MediaVideo::videoData() const
{
    return storedBytes();
}

void MediaVideo::setVideoData(const QByteArray &data)
{
    replaceStoredBytes(data, QStringLiteral("MediaVideoData"), QStringLiteral("video"), videoDataKey);
}

Result<void> MediaVideo::checkVideoData(const QByteArray &bytes, const QString &suffix)
{
    const Playback playback = probePlayback(bytes, suffix, false, probeTimeoutMs);
    if (!playback.loaded)
        return Error{QStringLiteral("not a movie Qt Multimedia plays: %1").arg(playback.error)};
    if (!playback.hasVideo && !playback.hasAudio)
        return Error{QStringLiteral("the file holds neither pictures nor sound")};
    return success();
}

QString MediaVideo::suffix() const
{
    return stringForKey(suffixKey);
}

void MediaVideo::setSuffix(const QString &suffix)
{
    setStoredValue(suffixKey, suffix);
}

QImage MediaVideo::posterFrame() const
{
    const QByteArray bytes = videoData();
    if (bytes.isEmpty())
        return {};
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
    if (const QImage *known = posterFrames().object(digest))
        return *known;
    const Playback playback = probePlayback(bytes, suffix(), true, probeTimeoutMs);
    if (playback.firstFrame.isNull())
        qWarning().noquote() << "Media: the video" << title() << "has no poster frame:"
                             << (playback.error.isEmpty() ? QStringLiteral("no frame arrived")
                                                          : playback.error);
    posterFrames().insert(digest, new QImage(playback.firstFrame));
    return playback.firstFrame;
}

QImage MediaVideo::icon() const
{
    return posterFrame();
}

QImage MediaVideo::thumbnailFittingInSize(const QSizeF &size) const
{
    const QImage frame = posterFrame();
    return thumbnailOfImage(frame, QRectF(QPointF(0, 0), QSizeF(frame.size())), size);
}

QImage MediaVideo::objectIcon() const
{
    return Images::imageNamed(QStringLiteral("MediaAddVideoIcon.png"));
}

QString MediaVideo::objectDescription() const
{
    return localizedDescription(QStringLiteral("_ObjectDescription_MediaVideo"));
}

std::shared_ptr<FunctionPaneDescription> MediaVideo::objectEditFunctionPaneDescription() const
{
    return editPaneDescription(QStringLiteral("EditMediaVideoPane"));
}

bool MediaVideo::isEmpty() const
{
    if (hasStoredBytes())
        return false;
    return BaseMedia::isEmpty();
}

std::optional<QString> MediaVideo::fileNameForName(const QString &name) const
{
    return name + u'.' + suffix();
}

Result<void> MediaVideo::saveToPath(const QString &path) const
{
    if (!hasStoredBytes())
        return Error{QStringLiteral("The video “%1” has no bytes to write.").arg(title())};
    return writeBytesToPath(videoData(), path);
}

Result<void> MediaVideo::setValueForUndefinedKey(const QString &key, const QVariant &value)
{
    if (key == videoDataKey && (!value.isValid() || value.typeId() == QMetaType::QByteArray)) {
        setVideoData(value.isValid() ? value.toByteArray() : QByteArray());
        return success();
    }
    return BaseMedia::setValueForUndefinedKey(key, value);
}

std::optional<QVariant> MediaVideo::derivedValueForKey(const QString &key) const
{
    if (key == videoDataKey) {
        const QByteArray bytes = videoData();
        return bytes.isNull() ? QVariant() : QVariant(bytes);
    }
    if (key == u"posterFrame")
        return variantOfImage(posterFrame());
    return BaseMedia::derivedValueForKey(key);
}
