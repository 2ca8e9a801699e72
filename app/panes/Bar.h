#pragma once
// The program's bar view: a quiet grey gradient with a black line along its top and its bottom (both
// on after creation). Base of the path bar and the bottom button bar.

#include <QWidget>

class Bar : public QWidget {
    Q_OBJECT
public:
    explicit Bar(QWidget *parent = nullptr);

    void setDrawBlackLineAtTop(bool draw);
    void setDrawBlackLineAtBottom(bool draw);
    bool drawBlackLineAtTop() const { return m_lineAtTop; }
    bool drawBlackLineAtBottom() const { return m_lineAtBottom; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Paints the background and the lines; subclasses draw over it.
    void drawBar(QPainter &painter);
    // Paints over the left 64 points an image of the bar's own background fading out to the right.
    void drawFadeOutAtLeft(QPainter &painter);

private:
    bool m_lineAtTop = true;
    bool m_lineAtBottom = true;
};
