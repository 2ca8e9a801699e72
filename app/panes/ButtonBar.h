#pragma once
// The bottom bar of the path area: packs controls from its left and right ends, 8 points apart.
// A population runs beginPopulating … endPopulating; the holder of the controls belongs to the bar.

#include "app/panes/Bar.h"

#include <QPointer>

class ButtonBar final : public Bar {
    Q_OBJECT
public:
    static constexpr int spacing = 8;

    explicit ButtonBar(QWidget *parent = nullptr);

    // Removes the holder of the previous controls, clears the space taken and the has-items flag,
    // and starts an empty holder of the bar's size.
    void beginPopulating();
    void setSpaceAtTopAndBottom(int points) { m_spaceAtTopAndBottom = points; }
    void addEmtpySpace(int points, bool atRightSide);
    // Places the view next to what is taken at the chosen end, vertically centred; the bar takes it over.
    void addView(QWidget *view, bool adjustHeight, bool atRightSide);
    void endPopulating();
    // Removes the holder with all controls and clears the space.
    void flush();

    bool hasItems() const { return m_hasItems; }
    // The holder; its child widgets are the added views in the order of adding. nullptr when flushed.
    QWidget *currentViewContainerView() const { return m_holder; }
    int spaceTakenAtLeft() const { return m_leftTaken; }
    int spaceTakenAtRight() const { return m_rightTaken; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutViews();
    void discardHolder();

    QPointer<QWidget> m_holder;
    struct Placed {
        QPointer<QWidget> view;
        int offset; // from its end
        bool atRight;
        bool adjustHeight;
    };
    std::vector<Placed> m_placed;
    int m_leftTaken = 0;
    int m_rightTaken = 0;
    int m_spaceAtTopAndBottom = 0;
    bool m_hasItems = false;
};
