#pragma once
// Moves a value smoothly towards a target: every 0.05 seconds the value covers the fraction
// dt × speedMultiplicator of the remaining distance (an exponential approach) until it is within
// 0.01 of the target or passes it, and each step is reported to the target object. The target is
// not owned; once it is destroyed no report is sent.

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

class FloatTargetAnimator final : public QObject {
    Q_OBJECT
public:
    // Seconds on a steady clock; tests step their own.
    using Clock = std::function<double()>;
    using Action = std::function<void(FloatTargetAnimator &animator)>;

    explicit FloatTargetAnimator(float initialValue = 0, QObject *parent = nullptr);
    ~FloatTargetAnimator() override;

    float currentValue() const { return m_currentValue; }
    float targetValue() const { return m_targetValue; }
    float speedMultiplicator() const { return m_speedMultiplicator; }
    void setSpeedMultiplicator(float speed) { m_speedMultiplicator = speed; }
    // Sets the target and starts moving when the value differs.
    void setTargetValue(float value);
    // The report of every step; an empty action or a null target reports nothing.
    void setTargetAndAction(QObject *target, Action action);
    void setClock(Clock clock);

    bool isRunning() const { return m_timer.isActive(); }
    void startIfNecessary();
    void stop();
    // One step (the timer's action).
    void timerFired();

private:
    float m_currentValue = 0;
    float m_targetValue = 0;
    float m_speedMultiplicator = 0;
    QTimer m_timer;
    QPointer<QObject> m_target;
    bool m_hasTarget = false;
    Action m_action;
    std::optional<double> m_lastFireDate;
    Clock m_clock;
};
