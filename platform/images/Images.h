#pragma once
// The program's images, found by the names the interface uses ("Person.png"). A ".png" name is
// served from the SVG file of the same base name under resources/images when one exists, drawn
// at the SVG's own size; photos and textures stay PNG or JPEG files. Images are cached per name.
// Each carries the base name it was found by as its text "Name" (QImage::text), so that a view
// showing one (an icon column's header) can say what it stands for.

#include <QImage>
#include <QSize>
#include <QString>

namespace Images {

// The image of that name at its natural size; a null image when the program has none.
QImage imageNamed(const QString &name);

// The image of that name drawn at the given size (vector images stay sharp); null when missing.
QImage imageNamed(const QString &name, QSize size);

// A new image of the given size into which the whole image is drawn, stretched to fill it
// (copy compositing, full opacity).
QImage scaledImageWithSize(const QImage &image, QSize size);

// Forgets the cached images (tests that swap the resource folder).
void clearCache();

} // namespace Images
