#pragma once
// The views that give the start window its look: the header with the program's name and version
// drawn as filled glyph outlines, the white content with its grey bottom band, the buttons with a
// grey rounded bezel while the pointer is over them, and the animation of a growing family tree.

#include <QPushButton>
#include <QWidget>

class QVariantAnimation;

class StartupWindowHeaderView final : public QWidget {
    Q_OBJECT
public:
    explicit StartupWindowHeaderView(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {320, 64}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

class StartupWindowContentView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int bottomBandHeight = 50;
    explicit StartupWindowContentView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void drawSeparatorAtHeight(class QPainter &painter, int height) const;
};

class StartupWindowButton final : public QPushButton {
    Q_OBJECT
public:
    StartupWindowButton(const QString &title, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    // Return and Enter press a focused button, as Space does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_mouseInside = false;
};

// A tree that grows from its root, branch by branch, and sets its leaves in the colours of men and
// women; it plays while shown and starts again after a pause.
class StartupAnimationView final : public QWidget {
    Q_OBJECT
public:
    explicit StartupAnimationView(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {220, 220}; }
    // 0 (nothing grown) to 1 (the whole tree); the animation drives it.
    double progress() const { return m_progress; }
    void setProgress(double progress);
    bool isPlaying() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *m_animation;
    double m_progress = 0;
};
