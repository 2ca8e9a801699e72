#pragma once
// Cameras and microphones in place of the Mac's capture toolkit: the default devices, a camera
// that hands out its frames, and a recorder that writes a movie file while it reports the sound's
// level. The sheets ask the installed service and never open a device themselves; the program uses
// the Qt Multimedia one, and tests install a service of their own where this machine has no camera
// or microphone. Main thread only.

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

// A camera that runs while started and hands each new frame out as a picture.
class CaptureCamera : public QObject {
    Q_OBJECT
public:
    ~CaptureCamera() override;
    virtual void start() = 0;
    // No further frames arrive until the next start.
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

Q_SIGNALS:
    void frameArrived(const QImage &frame);

protected:
    CaptureCamera() = default;
};

// Records the camera (when it has one) and the microphone (when it has one) into a movie file.
// The preview frames and the level run from start() on; a recording runs from record() until
// stop(), and finished() follows every recording that began, also one that failed.
class CaptureRecorder : public QObject {
    Q_OBJECT
public:
    ~CaptureRecorder() override;
    virtual bool hasVideo() const = 0;
    virtual bool hasSound() const = 0;
    virtual void start() = 0;
    // Begins writing the file at the path (which must not exist or is replaced); the finished
    // recording is at that path whatever name the device chose while it wrote.
    virtual void record(const QString &path) = 0;
    // Ends the recording; finished() follows.
    virtual void stop() = 0;
    virtual bool isRecording() const = 0;
    // The length of the running recording so far, in milliseconds of the recorded stream.
    virtual qint64 duration() const = 0;
    // The average sound level of each channel since the last call, in decibels (0 is full scale,
    // −50 and below is silence to the meter); empty without sound.
    virtual QList<float> averagePowerLevels() = 0;

Q_SIGNALS:
    void frameArrived(const QImage &frame);
    // The file is being written: the first of the recording has arrived.
    void recordingStarted();
    // The recording ended: the file written, and why it is unusable (empty when it is fine).
    void finished(const QString &path, const QString &error);

protected:
    CaptureRecorder() = default;
};

class MediaCapture {
public:
    // The descriptions of the default devices; empty where there is none.
    struct Devices {
        QString camera;
        QString microphone;
    };
    enum class Recording { VideoWithSound, Sound };

    virtual ~MediaCapture();
    virtual Devices defaultDevices() = 0;
    // The default camera, not yet started; nullptr, with the reason, when there is none or it
    // cannot be opened.
    virtual std::unique_ptr<CaptureCamera> openCamera(QString *error) = 0;
    // A recorder of the camera with the microphone when there is one (VideoWithSound: the camera
    // must exist), or of the microphone alone (Sound: the microphone must exist and open).
    virtual std::unique_ptr<CaptureRecorder> openRecorder(Recording recording, QString *error) = 0;

    // The installed service; the Qt Multimedia one until another is installed.
    static MediaCapture &service();
    // Installs a service (nullptr: the default again) and answers the one it replaces.
    static std::unique_ptr<MediaCapture> setService(std::unique_ptr<MediaCapture> service);
    static std::unique_ptr<MediaCapture> qtMultimedia();
};
