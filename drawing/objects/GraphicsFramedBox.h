#pragma once
// A box drawn as a framed shape: fill colour, an optional colour overlay ("blendColor"), rounded
// corners, a border, a drop shadow and a gloss highlight, then its content (drawContent()).

#include "drawing/objects/GraphicsBox.h"

#include <QPainterPath>

class GraphicsFramedBox : public GraphicsBox {
public:
    void drawBorder(QPainter &painter) override;
    // Draws nothing here; called last by drawBorder().
    virtual void drawContent(QPainter &painter);
    QRectF drawingExtent() const override;
    QStringList archiveClasses() const override;

protected:
    void addStandardProperties() override;
    PropertyDictionary knownPropertiesWithoutDefault() const override;

private:
    // The outline of the last drawing, kept while the size and the corner radius stay.
    const QPainterPath &outline();

    QPainterPath m_outline;
    QSizeF m_outlineSize;
    int m_outlineRadius = -1;
};
