#pragma once
// A progress bar that draws its state from the clock: the stripes of an indeterminate bar sit
// where the time says, so every repaint shows them moved, also from a loop that never returns to
// the event loop. While animating and the event loop runs, a timer repaints it as well.

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>

class ProgressIndicator final : public QWidget {
    Q_OBJECT

public:
    explicit ProgressIndicator(QWidget *parent = nullptr);

    bool isIndeterminate() const { return m_indeterminate; }
    void setIndeterminate(bool indeterminate);
    // Percent, 0 to 100 (clamped).
    double value() const { return m_value; }
    void setValue(double value);

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return m_animation.isActive(); }

    // Milliseconds the stripes' place follows: a steady clock started with the bar, unless a test
    // sets its own (an empty one restores it).
    using Clock = std::function<qint64()>;
    void setClock(Clock clock) { m_clockOverride = std::move(clock); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_indeterminate = false;
    double m_value = 0;
    QElapsedTimer m_clock;
    Clock m_clockOverride;
    QTimer m_animation;
};
