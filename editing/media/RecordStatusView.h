#pragma once
// The status of a capture sheet: a countdown of 2.99 seconds whose digits 3, 2, 1 slide to the left
// and fade, one call of the delegate when it is over, then a blinking recording light fading in and
// the elapsed time ("%02d:%02d") in its text field, and a spinner while a recording is stored. The
// countdown is measured on a clock, so a test can drive it. Main thread only; the owner stops the
// timer before it goes.

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>

class QTimer;

class RecordStatusView final : public QWidget {
    Q_OBJECT
public:
    explicit RecordStatusView(QWidget *parent = nullptr);
    ~RecordStatusView() override;

    // Seconds on a steady clock; tests install their own (an empty one puts the steady one back).
    using Clock = std::function<double()>;
    static void setClock(Clock clock);

    void setDelegate(std::function<void()> timeElapsed) { m_delegate = std::move(timeElapsed); }
    void setTextFieldToShowRecordingTime(QLabel *field) { m_textFieldToShowRecordingTime = field; }
    QLabel *textFieldToShowRecordingTime() const { return m_textFieldToShowRecordingTime; }

    void startTimerAndCallDelegateWhenReady();
    void stopTimer();
    void stopAndDisplayIntermediateProgressIndicator();
    void hideIntermediateProgressIndicator();
    // One tick of the 0.03-second timer.
    void timerFired();

    bool isRunning() const { return m_timer != nullptr; }
    float timeLeft() const { return m_timeLeft; }
    QWidget *intermediateProgressIndicator() const { return m_intermediateProgressIndicator; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> m_delegate;
    QPointer<QLabel> m_textFieldToShowRecordingTime;
    QTimer *m_timer = nullptr; // a child while running
    float m_timeLeft = 0;
    double m_lastFireDate = 0;
    QPointer<QWidget> m_intermediateProgressIndicator;
};
