#pragma once
// A capture service for machines without a camera or microphone (this one has neither, and a
// loopback camera needs a kernel module a container cannot load): a camera whose frames the test
// hands out, real pictures, only while it runs; and a recorder that writes a real movie file, made
// by GStreamer beforehand, when its recording ends, with the levels the test sets.

#include "platform/media/MediaCapture.h"
#include "tests/support/ProgramRun.h"

#include <QFile>
#include <QPainter>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

namespace FakeCaptureFiles {

// A short QuickTime movie: video only (jpeg frames) or sound only (an AAC 440 Hz tone). Empty with
// the reason when GStreamer cannot make it.
inline QString makeMovie(const QString &path, bool video, QString *why)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
    if (tool.isEmpty()) {
        *why = QStringLiteral("gst-launch-1.0 is not installed (package gstreamer1.0-tools)");
        return {};
    }
    const QString pipeline =
        video ? QStringLiteral("videotestsrc num-buffers=10 ! "
                               "video/x-raw,width=64,height=48,framerate=10/1 ! jpegenc ! qtmux")
              : QStringLiteral("audiotestsrc num-buffers=20 freq=440 ! audioconvert ! "
                               "avenc_aac ! qtmux");
    QStringList arguments{QStringLiteral("-q")};
    arguments += pipeline.split(QLatin1Char(' '));
    arguments += {QStringLiteral("!"), QStringLiteral("filesink"), QStringLiteral("location=") + path};
    const ProgramRun run = runProgram(tool, arguments);
    if (!run.succeeded()) {
        *why = QStringLiteral("gst-launch-1.0 could not make a movie: ") + QString::fromLocal8Bit(run.errors);
        return {};
    }
    return path;
}

// A camera frame: a colour field with the frame's number as a bar of that many pixels.
inline QImage frame(const QColor &colour, int number, QSize size = QSize(320, 240))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, number, 8), Qt::white);
    return image;
}

} // namespace FakeCaptureFiles

class FakeCamera final : public CaptureCamera {
public:
    void start() override { m_active = true; }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    // Hands the frame out, as the device does, only while running; answers whether it did.
    bool deliver(const QImage &frame)
    {
        if (!m_active)
            return false;
        Q_EMIT frameArrived(frame);
        return true;
    }

private:
    bool m_active = false;
};

class FakeRecorder final : public CaptureRecorder {
public:
    FakeRecorder(bool video, bool sound, QString movie)
        : m_video(video), m_sound(sound), m_movie(std::move(movie))
    {
    }
    bool hasVideo() const override { return m_video; }
    bool hasSound() const override { return m_sound; }
    void start() override { m_started = true; }
    void record(const QString &path) override
    {
        m_path = path;
        m_recording = true;
        // The device writes from the first frame on.
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("partial");
        Q_EMIT recordingStarted();
    }
    void stop() override
    {
        if (!m_recording)
            return;
        // The file is complete a moment later, as with a real device.
        QTimer::singleShot(0, this, [this] {
            m_recording = false;
            QFile::remove(m_path);
            if (!m_movie.isEmpty())
                QFile::copy(m_movie, m_path);
            Q_EMIT finished(m_path, failure);
        });
    }
    bool isRecording() const override { return m_recording; }
    qint64 duration() const override { return 0; }
    QList<float> averagePowerLevels() override { return m_sound ? levels : QList<float>(); }
    bool deliver(const QImage &frame)
    {
        if (!m_started || !m_video)
            return false;
        Q_EMIT frameArrived(frame);
        return true;
    }
    bool wasStarted() const { return m_started; }
    QString path() const { return m_path; }

    QList<float> levels;
    QString failure; // what the finished file reports

private:
    bool m_video;
    bool m_sound;
    QString m_movie;
    QString m_path;
    bool m_started = false;
    bool m_recording = false;
};

class FakeCapture final : public MediaCapture {
public:
    Devices defaultDevices() override { return devices; }
    std::unique_ptr<CaptureCamera> openCamera(QString *error) override
    {
        if (devices.camera.isEmpty()) {
            *error = QStringLiteral("no camera");
            return nullptr;
        }
        auto camera = std::make_unique<FakeCamera>();
        lastCamera = camera.get();
        return camera;
    }
    std::unique_ptr<CaptureRecorder> openRecorder(Recording recording, QString *error) override
    {
        const bool video = recording == Recording::VideoWithSound;
        if ((video && devices.camera.isEmpty()) || (!video && devices.microphone.isEmpty())) {
            *error = video ? QStringLiteral("no camera") : QStringLiteral("no microphone");
            return nullptr;
        }
        auto recorder = std::make_unique<FakeRecorder>(video, !devices.microphone.isEmpty(),
                                                       video ? videoMovie : soundMovie);
        lastRecorder = recorder.get();
        return recorder;
    }

    Devices devices;
    QString videoMovie; // copied to the recording's file when it ends
    QString soundMovie;
    QPointer<FakeCamera> lastCamera;
    QPointer<FakeRecorder> lastRecorder;
};
