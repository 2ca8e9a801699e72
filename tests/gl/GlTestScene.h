#pragma once
// What the GL view tests share: a shown top-level host for a view, a clock a test moves by hand,
// pictures saved to build/screens/, and the colours of a picture.

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

namespace GlTestScene {

// A top-level widget of that size holding the view in a layout, shown and exposed.
std::unique_ptr<QWidget> showInHost(QWidget *view, QSize size);

// Seconds that move only when told.
struct ManualClock {
    double now = 1000.0;
    void advance(double seconds) { now += seconds; }
};

// Writes "<name>.png" to the screens folder; fails the test when it cannot.
void savePicture(const QImage &image, const QString &name);

// The largest difference of red, green or blue.
int colourDistance(QColor a, QColor b);
int luminance(QColor c);

} // namespace GlTestScene
