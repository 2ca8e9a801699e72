#pragma once
// A bar that packs controls from its left end and from its right end, spaceBetweenViews (8) points
// before every control, the first included: the first left control is leftmost, the first right
// one rightmost. Right-side controls keep their distance to the right end when the bar is resized.
// A set of controls is filled in one cycle, beginPopulating … endPopulating, in a holder that
// appears as a whole at the end; the holder and its controls belong to the bar.

#include "app/panes/Bar.h"

#include <QPointer>

#include <vector>

class ButtonBar final : public Bar {
    Q_OBJECT
public:
    explicit ButtonBar(QWidget *parent = nullptr);

    // The vertical inset of controls whose height is adjusted (0 after creation).
    void setSpaceAtTopAndBottom(int points) { m_spaceAtTopAndBottom = points; }
    int spaceAtTopAndBottom() const { return m_spaceAtTopAndBottom; }
    int spaceBetweenViews() const { return m_spaceBetweenViews; }

    // Drops the previous set of controls at once and starts an empty, hidden holder.
    void beginPopulating();
    // Places the control next to what is occupied at the chosen end, centred vertically by
    // rounding each half of the heights on its own; with adjustHeight its height becomes the bar's
    // less twice the inset. The bar takes the control over. Starts a cycle when none runs.
    void addView(QWidget *view, bool adjustHeight, bool atRightSide);
    // Leaves the number of points empty at the chosen end.
    void addEmtpySpace(int points, bool atRightSide);
    // Shows the holder with the whole new set.
    void endPopulating();
    // Drops the holder with its controls and clears the occupied space; hasItems() is kept.
    void flush();

    // Whether a control was added since the last beginPopulating().
    bool hasItems() const { return m_hasItems; }
    QWidget *currentViewContainerView() const { return m_holder; }
    int spaceOccupiedLeft() const { return m_spaceOccupiedLeft; }
    int spaceOccupiedRight() const { return m_spaceOccupiedRight; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void discardHolder();

    QPointer<QWidget> m_holder;
    struct RightView {
        QPointer<QWidget> view;
        int distanceToRightEnd;
    };
    std::vector<RightView> m_rightViews;
    int m_spaceOccupiedLeft = 0;
    int m_spaceOccupiedRight = 0;
    int m_spaceBetweenViews = 8;
    int m_spaceAtTopAndBottom = 0;
    bool m_hasItems = false;
};
