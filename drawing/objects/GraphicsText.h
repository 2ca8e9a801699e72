#pragma once
// A frameless box that draws a plain string in the system font with a size, a colour, an
// alignment and an optional shadow; wrapped inside the box and cut off below it.

#include "drawing/WrappedText.h"
#include "drawing/objects/GraphicsBox.h"

class GraphicsText : public GraphicsBox {
public:
    void innerDraw(QPainter &painter, bool selected) override;
    QStringList archiveClasses() const override;

protected:
    void addStandardProperties() override;

private:
    // The text and its shadow's copies drawn from one layout.
    WrappedText m_drawnText;
};
