/*
 * Stores a movie's bytes and suffix and derives a poster frame from them through the playback
 * probe. The frame has three states: unknown (no optional value), known but null, and known with
 * an image. posterFrame fills it by waiting for the probe, while posterFrameOrPlaceholder starts
 * one shared background probe and lists the callers to be told. Both keep the answer in the same
 * member, and a change of the bytes clears it together with the running request, so an answer for
 * old bytes cannot be kept.
 */
#include "model/MediaVideo.h"

#include "platform/images/Images.h"

#include <QPointer>
#include <QtDebug>

#include <utility>
#include <vector>

namespace {

const QString videoDataKey = QStringLiteral("videoData");
const QString videoSuffixKey = QStringLiteral("suffix");
const QString posterFrameKey = QStringLiteral("posterFrame");

} // namespace

QByteArray MediaVideo::videoData() const
{
    return storedBytes();
}

// The views waiting for a background probe of the poster frame.
struct MediaVideo::PosterFrameRequest {
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
};

void MediaVideo::setVideoData(const QByteArray &data)
{
    m_posterFrame.reset();
    m_posterFrameRequest.reset();
    replaceStoredBytes(data, QStringLiteral("MediaVideoData"), QStringLiteral("video"), videoDataKey);
}

Result<void> MediaVideo::checkVideoData(const QByteArray &bytes, const QString &suffix)
{
    const Playback playback = probePlayback(bytes, suffix, false);
    if (!playback.loaded)
        return Error{QStringLiteral("not a movie Qt Multimedia plays: %1").arg(playback.error)};
    // Sound alone is enough: the file is refused only when both tracks are missing.
    if (!playback.hasVideo && !playback.hasAudio)
        return Error{QStringLiteral("the file holds neither pictures nor sound")};
    return success();
}

QString MediaVideo::suffix() const
{
    return stringForKey(videoSuffixKey);
}

void MediaVideo::setSuffix(const QString &suffix)
{
    setStoredValue(videoSuffixKey, suffix);
}

QImage MediaVideo::posterFrame() const
{
    // Probed once per content and kept with the object: lists ask for the icon at every repaint.
    if (!m_posterFrame) {
        const QByteArray bytes = videoData();
        // The null image marks the frame as known even when there are no bytes, so the next call
        // does not probe again. A movie that fails to decode likewise stays at null until its
        // bytes change.
        m_posterFrame = QImage();
        if (!bytes.isEmpty())
            keepPosterFrame(probePlayback(bytes, suffix(), true));
    }
    return *m_posterFrame;
}

void MediaVideo::keepPosterFrame(const Playback &playback) const
{
    if (playback.firstFrame.isNull())
        qWarning().noquote() << "Media: the video" << title() << "has no poster frame:"
                             << (playback.error.isEmpty() ? QStringLiteral("no frame arrived")
                                                          : playback.error);
    m_posterFrame = playback.firstFrame;
}

QImage MediaVideo::posterFrameOrPlaceholder(QObject *receiver, std::function<void()> ready) const
{
    // When the answer is already known it is returned directly and ready is not called; the same
    // holds below for a video without bytes.
    if (m_posterFrame)
        return *m_posterFrame;
    const QByteArray bytes = videoData();
    if (bytes.isEmpty()) {
        m_posterFrame = QImage();
        return *m_posterFrame;
    }
    const bool running = m_posterFrameRequest != nullptr;
    if (!running)
        m_posterFrameRequest = std::make_shared<PosterFrameRequest>();
    // Listed before the probe starts, so the entry is there whenever the answer arrives. A ready
    // given without a receiver is not run, because a null QPointer fails the check made before the
    // call.
    if (ready)
        m_posterFrameRequest->waiting.emplace_back(receiver, std::move(ready));
    if (!running) {
        // The answer comes through the application object; the request says whether it still counts.
        const std::weak_ptr<PosterFrameRequest> request = m_posterFrameRequest;
        // The change notifications are not const, though asking for the frame is.
        auto *self = const_cast<MediaVideo *>(this);
        backgroundPlayback(bytes, suffix(), true, [self, request](const Playback &playback) {
            const std::shared_ptr<PosterFrameRequest> current = request.lock();
            // The object owns the request, so a failed lock means self may be gone; testing
            // current first keeps self from being touched then. The comparison turns away a
            // request that newer bytes have replaced.
            if (!current || current != self->m_posterFrameRequest)
                return; // new bytes or the object's end came first
            // Cleared before anyone is told, so observers see no probe under way. The local
            // current keeps the waiting list alive for the loop below.
            self->m_posterFrameRequest.reset();
            self->willChangeValueForKey(posterFrameKey);
            if (!self->m_posterFrame) // else posterFrame waited for its own answer meanwhile
                self->keepPosterFrame(playback);
            self->didChangeValueForKey(posterFrameKey);
            for (const auto &[receiver, ready] : current->waiting) {
                if (receiver)
                    ready();
            }
        });
    }
    return objectIcon();
}

void MediaVideo::didChangeValueForKey(const QString &key)
{
    // New bytes (also by undo, or another data object) are probed again when next asked for.
    if (key == videoDataKey || key == QStringLiteral("data")) {
        // Cleared before the base class handles the change, so whoever it tells finds the frame
        // unknown and does not get the old one.
        m_posterFrame.reset();
        m_posterFrameRequest.reset();
    }
    BaseMedia::didChangeValueForKey(key);
}

QImage MediaVideo::icon() const
{
    // The first call may wait for the decoder; painting code that must not wait uses
    // posterFrameOrPlaceholder.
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
    // A value of any other type is left to the base class and does not touch the bytes.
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
        // Missing bytes read as an invalid variant, the same value that removes them when written
        // back by key.
        return bytes.isNull() ? QVariant() : QVariant(bytes);
    }
    if (key == u"posterFrame")
        return variantOfImage(posterFrame());
    return BaseMedia::derivedValueForKey(key);
}
