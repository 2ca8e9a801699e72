#pragma once
// The program's bar view: the bar background the user chose ("mainWindowToolbarBackground": 0 a
// grey gradient, lighter in a window that is not the active one; 1 wood, its grain laid from the
// window's origin so that it runs on across all bars of one window; any other value nothing),
// a dark line along the top and the bottom (both on after creation) and a white highlight under
// the top. Repaints when any window becomes or stops being the active one. Base of the path bar
// and the button bars.

#include <QWidget>

class Bar : public QWidget {
    Q_OBJECT
public:
    static QString backgroundStyleKey(); // "mainWindowToolbarBackground"

    explicit Bar(QWidget *parent = nullptr);

    // Neither marks the bar for redisplay.
    void setDrawBlackLineAtTop(bool draw) { m_lineAtTop = draw; }
    void setDrawBlackLineAtBottom(bool draw) { m_lineAtBottom = draw; }
    bool drawBlackLineAtTop() const { return m_lineAtTop; }
    bool drawBlackLineAtBottom() const { return m_lineAtBottom; }

    // Where the wood texture starts in the bar's coordinates: the window's origin.
    QPoint patternPhase() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Paints the whole bar, background and lines, with the texture laid from the phase; subclasses
    // draw over it.
    void drawContentWithClipRect(QPainter &painter, const QRect &rect, QPoint patternPhase);
    void drawBar(QPainter &painter);
    // Paints over the left 64 points an image of the bar's own background fading out to the right.
    void drawFadeOutAtLeft(QPainter &painter);

private:
    bool m_lineAtTop = true;
    bool m_lineAtBottom = true;
};

// A plain view with the y axis downwards, as every Qt widget: kept for the views that name it.
class FlippedNSView final : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};
