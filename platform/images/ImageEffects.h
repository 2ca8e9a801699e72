#pragma once
// Icons made from the program's images: a coloured dot inside a rim, a shape tinted over its own
// soft shadow.

#include <QColor>
#include <QImage>
#include <QString>

namespace Images {

// A coloured dot (8 points wide, at 4, 4) under the named image, in the image's own size; null
// when the program has no such image.
QImage dotInImage(const QString &imageName, const QColor &color);

// The named image's shape in the colour, over a soft shadow (black, alpha 0.5, blur 2) offset 2
// points to the right and 2 down; null when the program has no such image.
QImage tintedWithShadow(const QString &imageName, const QColor &color);

} // namespace Images
