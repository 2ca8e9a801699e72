#pragma once
// The frame timer of a GL view: a repeating timer at a frame rate (50 after construction) that
// calls its callback on each tick, also while the event loop tracks a drag or an open menu.

#include <QObject>

#include <functional>
#include <memory>

class QTimer;

class GLEngineViewTimerInterface final : public QObject {
    Q_OBJECT
public:
    explicit GLEngineViewTimerInterface(std::function<void()> callback, QObject *parent = nullptr);
    ~GLEngineViewTimerInterface() override;

    // Nothing when it runs already.
    void startTimer();
    void stopTimer();
    // The new rate, and a restart when the timer ran; a stopped timer stays stopped, so a view
    // out of its window does not start ticking when the program is activated again.
    void setNewFrameRate(int fps);

    int fps() const { return m_fps; }
    bool isRunning() const;
    // The interval in milliseconds: 1000 / fps.
    int interval() const;

private:
    void timerFired();

    std::function<void()> m_callback;
    std::unique_ptr<QTimer> m_timer; // null while stopped
    int m_fps = 50;
};
