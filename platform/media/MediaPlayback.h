#pragma once
// Playback probing in place of the Mac's movie toolkit: whether stored bytes are a sound or a movie
// that plays, and a movie's first frame. The model asks the installed service and never plays
// anything itself; the program uses the default, which decodes with Qt Multimedia, and tests
// install a fake. The default waits for the decoder on a local event loop of its own (user input
// held back), at most its time limit. Main thread only.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>

class MediaPlayback {
public:
    struct Probe {
        bool loaded = false;
        bool hasAudio = false;
        bool hasVideo = false;
        QImage firstFrame; // only when asked for
        QString error;     // why nothing loaded; empty when it did
    };

    virtual ~MediaPlayback();
    // The suffix is the format hint ("avi", "MOV").
    virtual Probe probe(const QByteArray &bytes, const QString &suffix, bool wantFirstFrame) = 0;

    // The installed service; the Qt Multimedia one until another is installed.
    static MediaPlayback &service();
    // Installs a service (nullptr: the default again) and answers the one it replaces.
    static std::unique_ptr<MediaPlayback> setService(std::unique_ptr<MediaPlayback> service);
    // The Qt Multimedia service, waiting at most timeoutMs for each answer.
    static std::unique_ptr<MediaPlayback> qtMultimedia(int timeoutMs = 5000);
};
