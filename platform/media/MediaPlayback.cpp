#include "platform/media/MediaPlayback.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QMediaFormat>
#include <QMediaPlayer>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <utility>

namespace {

// One probe, decoded in this thread's own event loop. The frame is handed over as it came from the
// decoder and turned into an image by the thread that asked: the conversion may need the graphics
// context of the program's main thread.
class ProbeThread final : public QThread {
public:
    ProbeThread(QByteArray bytes, QString suffix, bool wantFirstFrame, int timeoutMs)
        : m_bytes(std::move(bytes)), m_suffix(std::move(suffix)), m_wantFirstFrame(wantFirstFrame),
          m_timeoutMs(timeoutMs)
    {
        m_result.error = QStringLiteral("the decoder's thread could not start");
    }

    // Once the thread has finished, on the thread that asked.
    MediaPlayback::Probe answer() const
    {
        MediaPlayback::Probe probe = m_result;
        if (m_frame.isValid())
            probe.firstFrame = m_frame.toImage();
        return probe;
    }

protected:
    void run() override;

private:
    const QByteArray m_bytes;
    const QString m_suffix;
    const bool m_wantFirstFrame;
    const int m_timeoutMs;
    MediaPlayback::Probe m_result;
    QVideoFrame m_frame;
};

void ProbeThread::run()
{
    MediaPlayback::Probe &result = m_result;
    result = {};
    QByteArray copy = m_bytes;
    QBuffer device(&copy);
    device.open(QIODevice::ReadOnly);
    QMediaPlayer player;
    QVideoSink sink;
    QTimer timeout;
    timeout.setSingleShot(true);
    bool finished = false;
    const auto finish = [&] {
        finished = true;
        exit(0);
    };
    const auto loaded = [&] {
        result.loaded = true;
        result.hasAudio = player.hasAudio();
        result.hasVideo = player.hasVideo();
        if (!m_wantFirstFrame || !result.hasVideo)
            finish();
        else if (player.playbackState() != QMediaPlayer::PlayingState)
            player.play();
    };
    QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &player,
                     [&](QMediaPlayer::MediaStatus status) {
                         switch (status) {
                         case QMediaPlayer::LoadedMedia:
                         case QMediaPlayer::BufferedMedia:
                             if (!result.loaded)
                                 loaded();
                             break;
                         case QMediaPlayer::InvalidMedia:
                             if (result.error.isEmpty())
                                 result.error = player.errorString().isEmpty()
                                                    ? QStringLiteral("not a format Qt Multimedia plays")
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
    QObject::connect(&player, &QMediaPlayer::errorOccurred, &player,
                     [&](QMediaPlayer::Error, const QString &message) {
                         result.error = message.isEmpty() ? QStringLiteral("the decoder failed") : message;
                         finish();
                     });
    if (m_wantFirstFrame) {
        player.setVideoSink(&sink);
        QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink, [&](const QVideoFrame &frame) {
            if (!frame.isValid() || m_frame.isValid())
                return;
            m_frame = frame;
            finish();
        });
    }
    QObject::connect(&timeout, &QTimer::timeout, &timeout, [&] {
        if (result.error.isEmpty() && !result.loaded)
            result.error = QStringLiteral("the decoder gave no answer within %1 ms").arg(m_timeoutMs);
        finish();
    });
    timeout.start(m_timeoutMs);
    player.setSourceDevice(&device, QUrl(QStringLiteral("stored.") + m_suffix));
    if (!finished && (player.mediaStatus() == QMediaPlayer::LoadedMedia))
        loaded();
    if (!finished)
        exec();
    player.stop();
    player.setVideoSink(nullptr);
    // Tear the pipeline down while the player is whole: destroying a player whose decoder still
    // has pads crashes the GStreamer back end of Qt 6.4 in its pad-removed callback.
    player.setSource(QUrl());
    if (!finished && result.error.isEmpty())
        result.error = QStringLiteral("the program ended before the decoder answered");
    if (result.loaded)
        result.error.clear();
}

// The background probes still decoding, stopped and waited for when the application object goes:
// a thread must not outlive it. Main thread only.
QSet<ProbeThread *> &runningProbes()
{
    static QSet<ProbeThread *> running;
    return running;
}

void stopRunningProbes()
{
    const QSet<ProbeThread *> running = std::exchange(runningProbes(), {});
    for (ProbeThread *thread : running) {
        thread->exit(0);
        thread->wait();
        delete thread;
    }
}

// Qt Multimedia makes its back end (GStreamer's set-up, the device monitors) on first use, on the
// thread that uses it first; that must be the program's own thread, not a decoding thread that ends.
void setUpBackEndHere()
{
    [[maybe_unused]] static const bool setUp = [] {
        // Called for its side effect: it loads the media back end on this thread.
        (void)QMediaFormat().supportedFileFormats(QMediaFormat::Decode);
        return true;
    }();
}

class QtMultimediaPlayback final : public MediaPlayback {
public:
    explicit QtMultimediaPlayback(int timeoutMs) : m_timeoutMs(timeoutMs) {}

    Probe probe(const QByteArray &bytes, const QString &suffix, bool wantFirstFrame) override
    {
        Probe result;
        if (bytes.isEmpty()) {
            result.error = QStringLiteral("there are no bytes");
            return result;
        }
        setUpBackEndHere();
        ProbeThread thread(bytes, suffix, wantFirstFrame, m_timeoutMs);
        thread.start();
        thread.wait();
        return thread.answer();
    }

    void probeLater(const QByteArray &bytes, const QString &suffix, bool wantFirstFrame, QObject *receiver,
                    Answer answer) override
    {
        if (bytes.isEmpty() || !QCoreApplication::instance()) {
            MediaPlayback::probeLater(bytes, suffix, wantFirstFrame, receiver, std::move(answer));
            return;
        }
        [[maybe_unused]] static const bool stopsAtTheEnd = [] {
            qAddPostRoutine(stopRunningProbes);
            return true;
        }();
        setUpBackEndHere();
        auto *thread = new ProbeThread(bytes, suffix, wantFirstFrame, m_timeoutMs);
        runningProbes().insert(thread);
        // finished comes from the decoding thread; the thread object lives here, so the answer does.
        QObject::connect(thread, &QThread::finished, thread,
                         [thread, receiver = QPointer<QObject>(receiver), answer] {
                             if (!runningProbes().remove(thread))
                                 return; // stopped at the program's end, and deleted there
                             thread->wait();
                             const Probe probe = thread->answer();
                             thread->deleteLater();
                             if (receiver)
                                 answer(probe);
                         });
        thread->start();
        if (!thread->isRunning() && !thread->isFinished()) {
            // No thread to be had: the answer says so, on a later turn as ever.
            runningProbes().remove(thread);
            const Probe failed = thread->answer();
            delete thread;
            if (receiver)
                QTimer::singleShot(0, receiver, [failed, answer = std::move(answer)] { answer(failed); });
        }
    }

private:
    int m_timeoutMs;
};

std::unique_ptr<MediaPlayback> &installed()
{
    static std::unique_ptr<MediaPlayback> service;
    return service;
}

} // namespace

MediaPlayback::~MediaPlayback() = default;

void MediaPlayback::probeLater(const QByteArray &bytes, const QString &suffix, bool wantFirstFrame,
                               QObject *receiver, Answer answer)
{
    if (!receiver)
        return;
    QTimer::singleShot(0, receiver, [bytes, suffix, wantFirstFrame, answer = std::move(answer)] {
        answer(service().probe(bytes, suffix, wantFirstFrame));
    });
}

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
