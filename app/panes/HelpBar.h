#pragma once
// The help bar above a pane: a bar in the title-bar colour with a gloss, whose help text slides
// in from the right and fades in. Its animation runs 2 seconds, eased in and out, on the main
// thread; the text stays hidden in the first half and moves into place in the second. Width
// follows the container; the height is given.

#include <QVariantAnimation>
#include <QWidget>

class HelpBar;

// The slide-in of one help bar; owned by its bar.
class HelpBarAnimation final : public QVariantAnimation {
    Q_OBJECT
public:
    static constexpr int durationMs = 2000;

    explicit HelpBarAnimation(HelpBar *helpBar);

    // Every help bar from now on shows its text at once (tests); false returns to sliding.
    static void setAnimatesInstantly(bool instantly);
    static bool animatesInstantly();

    // Starts the slide; instantly it ends at once, finished() included.
    void startAnimation();

protected:
    void updateCurrentValue(const QVariant &value) override;

private:
    HelpBar *m_helpBar;
};

class HelpBar final : public QWidget {
    Q_OBJECT
public:
    // Starts its animation at once.
    HelpBar(const QString &helpString, int height, QWidget *parent = nullptr);
    ~HelpBar() override;

    const QString &helpString() const { return m_helpString; }
    HelpBarAnimation *animation() const { return m_animation; }
    // 0 hides the text, 1 shows it in place.
    double animationProgress() const { return m_animationProgress; }
    // An eased value of the animation, 0 to 1: at or below 0.5 nothing changes; above it the
    // progress becomes (value - 0.5) * 2.
    void setCurrentProgress(double value);
    // Where the text is drawn now, shadow excluded.
    QRectF textRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont textFont() const;

    QString m_helpString;
    HelpBarAnimation *m_animation = nullptr; // child
    double m_animationProgress = 0;
};
