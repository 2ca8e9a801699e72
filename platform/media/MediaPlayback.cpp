#include "platform/media/MediaPlayback.h"

#include <QBuffer>
#include <QEventLoop>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

namespace {

class QtMultimediaPlayback final : public MediaPlayback {
public:
    explicit QtMultimediaPlayback(int timeoutMs) : m_timeoutMs(timeoutMs) {}
    Probe probe(const QByteArray &bytes, const QString &suffix, bool wantFirstFrame) override;

private:
    int m_timeoutMs;
};

std::unique_ptr<MediaPlayback> &installed()
{
    static std::unique_ptr<MediaPlayback> service;
    return service;
}

MediaPlayback::Probe QtMultimediaPlayback::probe(const QByteArray &bytes, const QString &suffix, bool wantFirstFrame)
{
    Probe result;
    if (bytes.isEmpty()) {
        result.error = QStringLiteral("there are no bytes");
        return result;
    }
    QByteArray copy = bytes;
    QBuffer device(&copy);
    device.open(QIODevice::ReadOnly);
    QMediaPlayer player;
    QVideoSink sink;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    bool finished = false;
    const auto finish = [&] {
        finished = true;
        loop.quit();
    };
    const auto loaded = [&] {
        result.loaded = true;
        result.hasAudio = player.hasAudio();
        result.hasVideo = player.hasVideo();
        if (!wantFirstFrame || !result.hasVideo)
            finish();
        else if (player.playbackState() != QMediaPlayer::PlayingState)
            player.play();
    };
    QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &loop, [&](QMediaPlayer::MediaStatus status) {
        switch (status) {
        case QMediaPlayer::LoadedMedia:
        case QMediaPlayer::BufferedMedia:
            if (!result.loaded)
                loaded();
            break;
        case QMediaPlayer::InvalidMedia:
            if (result.error.isEmpty())
                result.error = player.errorString().isEmpty() ? QStringLiteral("not a format Qt Multimedia plays")
                                                              : player.errorString();
            finish();
            break;
        case QMediaPlayer::EndOfMedia:
            finish();
            break;
        default:
            break;
        }
    });
    QObject::connect(&player, &QMediaPlayer::errorOccurred, &loop, [&](QMediaPlayer::Error, const QString &message) {
        result.error = message.isEmpty() ? QStringLiteral("the decoder failed") : message;
        finish();
    });
    if (wantFirstFrame) {
        player.setVideoSink(&sink);
        QObject::connect(&sink, &QVideoSink::videoFrameChanged, &loop, [&](const QVideoFrame &frame) {
            if (!frame.isValid() || !result.firstFrame.isNull())
                return;
            result.firstFrame = frame.toImage();
            if (!result.firstFrame.isNull())
                finish();
        });
    }
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&] {
        if (result.error.isEmpty() && !result.loaded)
            result.error = QStringLiteral("the decoder gave no answer within %1 ms").arg(m_timeoutMs);
        finish();
    });
    timeout.start(m_timeoutMs);
    player.setSourceDevice(&device, QUrl(QStringLiteral("stored.") + suffix));
    if (!finished && (player.mediaStatus() == QMediaPlayer::LoadedMedia))
        loaded();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    player.stop();
    player.setVideoSink(nullptr);
    // Tear the pipeline down while the player is whole: destroying a player whose decoder still
    // has pads crashes the GStreamer back end of Qt 6.4 in its pad-removed callback.
    player.setSource(QUrl());
    if (result.loaded)
        result.error.clear();
    return result;
}

} // namespace

MediaPlayback::~MediaPlayback() = default;

MediaPlayback &MediaPlayback::service()
{
    if (!installed())
        installed() = qtMultimedia();
    return *installed();
}

std::unique_ptr<MediaPlayback> MediaPlayback::setService(std::unique_ptr<MediaPlayback> service)
{
    std::unique_ptr<MediaPlayback> previous = std::move(installed());
    installed() = std::move(service);
    return previous;
}

std::unique_ptr<MediaPlayback> MediaPlayback::qtMultimedia(int timeoutMs)
{
    return std::make_unique<QtMultimediaPlayback>(timeoutMs);
}
