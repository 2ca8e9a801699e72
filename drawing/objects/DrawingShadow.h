#pragma once
// The drop shadows of the drawables. An offset and a blur are given in layer units as they
// appear on screen, unrotated: the shadow falls down and to the right however the object is
// turned. The blur is suggested by fainter, wider layers instead of an image filter, so that a
// drawing of thousands of objects still paints quickly; a shadow is painted once per shape, pen,
// scale and sub-pixel phase into a small picture that later draws lay down again.
// Nothing is drawn unless the painter draws to the screen (an image counts; a PDF or a printer
// does not).

#include <QColor>
#include <QPointF>

class QPainter;
class QPainterPath;
class QPen;

struct DrawingShadow {
    qreal opacity = 0.5;
    QPointF offset{4, 4};
    qreal blur = 5;

    // Paints the shadow of the filled path (a stroked one when pen is given) under the
    // painter's current transform, which holds the object's rotation by degrees.
    void drawForPath(QPainter &painter, const QPainterPath &path, qreal rotationDegrees,
                     const QPen *stroke = nullptr) const;
    // The offset in the object's own, rotated coordinates.
    QPointF offsetInObject(qreal rotationDegrees) const;

private:
    void drawLayers(QPainter &painter, const QPainterPath &path, const QPen *stroke) const;
    // Lays down the remembered picture of the shadow; false where the painter turns, shears or is
    // not a raster painter, or the picture would be large.
    bool drawFromPicture(QPainter &painter, const QPainterPath &path, const QPen *stroke) const;
};
