/*
 * Implements camera preview and movie recording on Qt Multimedia behind a replaceable service. The
 * service looks up the default devices and wraps them: a camera's frames pass through a video sink
 * and leave as images, while a recorder joins camera, microphone and QMediaRecorder in one capture
 * session. Call start() for preview and level, then record(); the end of a recording, by stop or
 * by error, runs through one finish step that puts the file under the requested name and emits
 * finished. The level is measured by a separate audio source.
 */
#include "platform/media/MediaCapture.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioInput>
#include <QAudioSource>
#include <QCamera>
#include <QCameraDevice>
#include <QFile>
#include <QIODevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QPointer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <cmath>
#include <vector>

CaptureCamera::~CaptureCamera() = default;
CaptureRecorder::~CaptureRecorder() = default;
MediaCapture::~MediaCapture() = default;

namespace {

// Sums the squares of the samples of each channel between two readings of the level; reads a
// second source on the microphone, as the recorder's own input reports no level.
class LevelProbe final : public QObject {
public:
    LevelProbe(const QAudioDevice &device, QObject *parent) : QObject(parent)
    {
        const QAudioFormat format = device.preferredFormat();
        m_source = new QAudioSource(device, format, this);
        // The format is read back from the source, and samples are decoded by it; at least one sum
        // is kept even if it reports no channels.
        m_format = m_source->format();
        m_sums.assign(size_t(std::max(1, m_format.channelCount())), 0.0);
    }
    void start()
    {
        if (m_io)
            return;
        // Null when the source could not start; no samples then arrive and levels() stays empty.
        m_io = m_source->start();
        if (m_io)
            connect(m_io, &QIODevice::readyRead, this, [this] { read(); });
    }
    QList<float> levels()
    {
        // With no new frames since the last call, the previous levels are repeated, so a fast poll
        // shows no gaps.
        if (m_count > 0) {
            m_last.clear();
            for (double sum : m_sums) {
                const double meanSquare = sum / double(m_count);
                // Ten times the logarithm of the mean square: a steady 0.1 has a mean square of
                // 0.01 and gives -20 dB. Zero has no logarithm, so pure silence is set to -160.
                m_last.append(meanSquare > 0 ? float(10.0 * std::log10(meanSquare)) : -160.0f);
            }
            std::fill(m_sums.begin(), m_sums.end(), 0.0);
            m_count = 0;
        }
        return m_last;
    }

private:
    void read()
    {
        const QByteArray bytes = m_io->readAll();
        const int frameBytes = m_format.bytesPerFrame();
        const int sampleBytes = m_format.bytesPerSample();
        if (frameBytes <= 0 || sampleBytes <= 0)
            return;
        const int channels = int(m_sums.size());
        // Samples are interleaved, one per channel in each frame, and the bound keeps a partial
        // frame from being read: 16-bit stereo has 4-byte frames, so 10 bytes give frames at 0 and
        // 4.
        for (qsizetype at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
            for (int channel = 0; channel < channels; ++channel) {
                const float value =
                    m_format.normalizedSampleValue(bytes.constData() + at + channel * sampleBytes);
                m_sums[size_t(channel)] += double(value) * double(value);
            }
            ++m_count;
        }
    }

    QAudioSource *m_source = nullptr; // a child
    QPointer<QIODevice> m_io;
    QAudioFormat m_format;
    std::vector<double> m_sums;
    // Frames summed since the last levels() call, shared by all channels.
    qint64 m_count = 0;
    QList<float> m_last;
};

class QtCamera final : public CaptureCamera {
public:
    explicit QtCamera(const QCameraDevice &device) : m_camera(device)
    {
        m_session.setCamera(&m_camera);
        m_session.setVideoOutput(&m_sink);
        connect(&m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
            // Drops a frame that is delivered after the camera was stopped, keeping the promise of
            // stop().
            if (m_camera.isActive())
                Q_EMIT frameArrived(frame.toImage());
        });
    }
    void start() override { m_camera.start(); }
    void stop() override { m_camera.stop(); }
    bool isActive() const override { return m_camera.isActive(); }

private:
    // Declared first and so destroyed last, after the sink and the camera it refers to.
    QMediaCaptureSession m_session;
    QCamera m_camera;
    QVideoSink m_sink;
};

class QtRecorder final : public CaptureRecorder {
public:
    QtRecorder(const QCameraDevice &camera, const QAudioDevice &microphone)
    {
        // A null device leaves out its half of the set-up, and the members left null then answer
        // hasVideo and hasSound.
        if (!camera.isNull()) {
            m_camera = new QCamera(camera, this);
            m_session.setCamera(m_camera);
            m_sink = new QVideoSink(this);
            m_session.setVideoOutput(m_sink);
            connect(m_sink, &QVideoSink::videoFrameChanged, this,
                    [this](const QVideoFrame &frame) { Q_EMIT frameArrived(frame.toImage()); });
        }
        if (!microphone.isNull()) {
            m_input = new QAudioInput(microphone, this);
            m_input->setMuted(false);
            m_input->setVolume(1.0f);
            m_session.setAudioInput(m_input);
            m_level = new LevelProbe(microphone, this);
        }
        m_session.setRecorder(&m_recorder);
        QMediaFormat format(QMediaFormat::QuickTime);
        format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
        if (m_camera) {
            const QList<QMediaFormat::VideoCodec> codecs = format.supportedVideoCodecs(QMediaFormat::Encode);
            // H.264 is asked for only when the back end can encode it; otherwise the codec is left
            // unspecified.
            if (codecs.contains(QMediaFormat::VideoCodec::H264))
                format.setVideoCodec(QMediaFormat::VideoCodec::H264);
            m_recorder.setVideoResolution(QSize(320, 240));
        }
        m_recorder.setMediaFormat(format);
        m_recorder.setQuality(QMediaRecorder::HighQuality);
        connect(&m_recorder, &QMediaRecorder::errorOccurred, this,
                [this](QMediaRecorder::Error, const QString &why) {
                    m_error = why.isEmpty() ? QStringLiteral("the recording failed") : why;
                    // An error may arrive while the recorder is still running; then only the text
                    // is kept, and finish() waits for the stopped state.
                    if (m_recording && m_recorder.recorderState() == QMediaRecorder::StoppedState)
                        finish();
                });
        // Begun once the first media time is written: the recorder's own state turns to
        // recording before its pipeline has delivered anything, and now and then it never does.
        connect(&m_recorder, &QMediaRecorder::durationChanged, this, [this](qint64 duration) {
            // The signal repeats while the length grows; m_begun lets only the first positive
            // duration of each recording through.
            if (m_recording && !m_begun && duration > 0) {
                m_begun = true;
                Q_EMIT recordingStarted();
            }
        });
        connect(&m_recorder, &QMediaRecorder::recorderStateChanged, this,
                [this](QMediaRecorder::RecorderState state) {
                    // m_recording is already false if the error handler has finished the
                    // recording, so finished is not emitted twice for it.
                    if (state == QMediaRecorder::StoppedState && m_recording)
                        finish();
                });
    }
    ~QtRecorder() override
    {
        // Cleared first so that the state change caused by stop() does not run finish() and emit
        // from an object being destroyed.
        m_recording = false;
        m_recorder.stop();
        // A recording given up: the file under the recorder's own name goes too.
        const QString written = writtenPath();
        if (!written.isEmpty() && written != m_path)
            QFile::remove(written);
    }

    bool hasVideo() const override { return m_camera != nullptr; }
    bool hasSound() const override { return m_input != nullptr; }
    void start() override
    {
        if (m_camera)
            m_camera->start();
        if (m_level)
            m_level->start();
    }
    void record(const QString &path) override
    {
        // The state is reset before the recorder starts, because its signals may come during
        // record() and the handlers look at m_recording and m_begun.
        m_path = path;
        m_error.clear();
        m_recording = true;
        m_begun = false;
        m_recorder.setOutputLocation(QUrl::fromLocalFile(path));
        m_recorder.record();
    }
    void stop() override { m_recorder.stop(); }
    bool isRecording() const override { return m_recording; }
    qint64 duration() const override { return m_recorder.duration(); }
    QList<float> averagePowerLevels() override { return m_level ? m_level->levels() : QList<float>(); }

private:
    // Where the recorder wrote: it appends the format's own suffix to a name without it
    // ("….mov.qt"), so the file is moved back to the name asked for.
    QString writtenPath() const
    {
        const QUrl written = m_recorder.actualLocation();
        return written.isLocalFile() ? written.toLocalFile() : QString();
    }
    void finish()
    {
        // Cleared before the signal, so isRecording() is already false for receivers of finished.
        m_recording = false;
        const QString written = writtenPath();
        if (!written.isEmpty() && written != m_path && QFile::exists(written)) {
            // QFile::rename refuses an existing target, so an old file at the path goes first. A
            // failed move is reported only when no earlier error is there to explain the failure.
            QFile::remove(m_path);
            if (!QFile::rename(written, m_path) && m_error.isEmpty())
                m_error = QStringLiteral("the recording could not be moved to %1").arg(m_path);
        }
        Q_EMIT finished(m_path, m_error);
    }

    QMediaCaptureSession m_session;
    QMediaRecorder m_recorder;
    QCamera *m_camera = nullptr;    // a child
    QVideoSink *m_sink = nullptr;   // a child
    QAudioInput *m_input = nullptr; // a child
    LevelProbe *m_level = nullptr;  // a child
    QString m_path;
    QString m_error;
    bool m_recording = false;
    bool m_begun = false;
};

class QtMultimediaCapture final : public MediaCapture {
public:
    Devices defaultDevices() override
    {
        Devices devices;
        const QCameraDevice camera = QMediaDevices::defaultVideoInput();
        if (!camera.isNull())
            devices.camera = camera.description();
        const QAudioDevice microphone = QMediaDevices::defaultAudioInput();
        if (!microphone.isNull())
            devices.microphone = microphone.description();
        return devices;
    }
    std::unique_ptr<CaptureCamera> openCamera(QString *error) override
    {
        const QCameraDevice camera = QMediaDevices::defaultVideoInput();
        if (camera.isNull()) {
            // The error pointer may be null, and is written only on failure.
            if (error)
                *error = QStringLiteral("no camera");
            return nullptr;
        }
        return std::make_unique<QtCamera>(camera);
    }
    std::unique_ptr<CaptureRecorder> openRecorder(Recording recording, QString *error) override
    {
        // The microphone is optional for video: a null one is passed on and the movie has no
        // sound. For sound alone it is required.
        const QAudioDevice microphone = QMediaDevices::defaultAudioInput();
        if (recording == Recording::Sound) {
            if (microphone.isNull()) {
                if (error)
                    *error = QStringLiteral("no microphone");
                return nullptr;
            }
            return std::make_unique<QtRecorder>(QCameraDevice(), microphone);
        }
        const QCameraDevice camera = QMediaDevices::defaultVideoInput();
        if (camera.isNull()) {
            if (error)
                *error = QStringLiteral("no camera");
            return nullptr;
        }
        return std::make_unique<QtRecorder>(camera, microphone);
    }
};

std::unique_ptr<MediaCapture> &installedCapture()
{
    static std::unique_ptr<MediaCapture> service;
    return service;
}

} // namespace

MediaCapture &MediaCapture::service()
{
    // Made on demand, so installing nullptr brings the default back at the next call.
    if (!installedCapture())
        installedCapture() = qtMultimedia();
    return *installedCapture();
}

std::unique_ptr<MediaCapture> MediaCapture::setService(std::unique_ptr<MediaCapture> service)
{
    // Ownership passes to the caller, so references to the old service last only as long as the
    // caller keeps the result.
    std::unique_ptr<MediaCapture> previous = std::move(installedCapture());
    installedCapture() = std::move(service);
    return previous;
}

std::unique_ptr<MediaCapture> MediaCapture::qtMultimedia()
{
    return std::make_unique<QtMultimediaCapture>();
}
