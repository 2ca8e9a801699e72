#pragma once
// Playback probing in place of the Mac's movie toolkit: whether stored bytes are a sound or a movie
// that plays, and a movie's first frame. The model asks the installed service and never plays
// anything itself; the program uses the default, which decodes with Qt Multimedia, and tests
// install a fake.
//
// No event loop of the caller's runs while a probe decodes: timers, saves and the undo manager's
// end of turn never fire inside a caller's work. The default service decodes each probe on a thread
// of its own (the player, its sink and its time limit live there); probe() blocks the calling
// thread until that thread answers, probeLater() answers from the receiver's event loop. Called on
// the main thread.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>

class QObject;

class MediaPlayback {
public:
    struct Probe {
        bool loaded = false;
        bool hasAudio = false;
        bool hasVideo = false;
        QImage firstFrame; // only when asked for
        QString error;     // why nothing loaded; empty when it did
    };
    using Answer = std::function<void(const Probe &probe)>;

    virtual ~MediaPlayback();
    // The suffix is the format hint ("avi", "MOV"). Answers when the probe is complete.
    virtual Probe probe(const QByteArray &bytes, const QString &suffix, bool wantFirstFrame) = 0;
    // The same probe in the background: answer runs on the receiver's thread from its event loop,
    // never before probeLater returns, and not at all once the receiver is gone. The base runs
    // probe() of the service installed by then on a later turn of the receiver's loop.
    virtual void probeLater(const QByteArray &bytes, const QString &suffix, bool wantFirstFrame,
                            QObject *receiver, Answer answer);

    // The installed service; the Qt Multimedia one until another is installed.
    static MediaPlayback &service();
    // Installs a service (nullptr: the default again) and answers the one it replaces.
    static std::unique_ptr<MediaPlayback> setService(std::unique_ptr<MediaPlayback> service);
    // The Qt Multimedia service, waiting at most timeoutMs for each answer.
    static std::unique_ptr<MediaPlayback> qtMultimedia(int timeoutMs = 5000);
};
