#pragma once
// The short animation of a sidebar row: 1 second by default, ease-in-out, 20 frames per second,
// handing each eased value to its item (not owned).

#include <QObject>
#include <QTimer>

#include <chrono>

class TopLevelPaneListBaseItem;

class TopLevelPaneListBaseItemAnimation final : public QObject {
    Q_OBJECT
public:
    explicit TopLevelPaneListBaseItemAnimation(TopLevelPaneListBaseItem *item);

    void setDuration(int milliseconds) { m_duration = milliseconds; }
    int duration() const { return m_duration; }
    void start();
    void stop();
    bool isAnimating() const { return m_timer.isActive(); }
    // The ease-in-out value of the progress so far.
    double currentValue() const;

    static double easeInOut(double progress);

private:
    void step();

    TopLevelPaneListBaseItem *m_item;
    QTimer m_timer;
    int m_duration = 1000;
    double m_progress = 0;
    std::chrono::steady_clock::time_point m_started;
};
