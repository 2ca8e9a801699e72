/*
 * Builds a fixed scene of drawables on a layer and gives tests the means to store and compare
 * pictures of it. fillGallery places boxes, linked text boxes, free lines and free texts inside
 * one editing bracket, describing them through string-keyed properties. Positions, texts and
 * styles are constants, so two fresh layers are given the same scene. differingPixels then counts
 * where two renderings part.
 */
#include "tests/drawing/DrawingTestSupport.h"

#include "drawing/objects/AttributedString.h"
#include "drawing/objects/GraphicsConnectionLine.h"
#include "drawing/objects/GraphicsFramedTextBox.h"
#include "drawing/objects/GraphicsText.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace DrawingTestSupport {

namespace {

// A small picture stored inline in rich text.
QString inlinePicture()
{
    QImage picture(24, 24, QImage::Format_ARGB32);
    // A new QImage holds uninitialised memory, so the fill is needed to keep stray pixels out of
    // the corners around the disc.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(230, 160, 40));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(2, 2, 20, 20));
    // Painting ends before the image is read, so the painter no longer holds it when it is
    // encoded.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return u"data:image/png;base64,"_s + QString::fromLatin1(png.toBase64());
}

// Writes origin and size before the object joins the layer, then returns the shared pointer so the
// caller can go on styling an object that is already part of it.
template <typename T> std::shared_ptr<T> place(Drawplane &layer, QPointF origin, QSizeF size)
{
    auto object = GraphicsBaseObject::create<T>(&layer);
    object->setPropertyValue(u"origin"_s, origin);
    object->setPropertyValue(u"size"_s, size);
    layer.addGraphicsObject(object);
    return object;
}

} // namespace

void fillGallery(Drawplane &layer)
{
    layer.beginEditing();
    // Plain framed boxes: filled, framed only, rounded, rotated, reflective, blended.
    place<GraphicsFramedBox>(layer, {20, 20}, {100, 70});
    auto framed = place<GraphicsFramedBox>(layer, {150, 20}, {100, 70});
    // An invalid variant clears the fill, which leaves the frame alone visible.
    framed->setPropertyValue(u"fillColor"_s, QVariant());
    framed->setPropertyValue(u"borderWidth"_s, 3.0);
    framed->setPropertyValue(u"borderColor"_s, QColor(160, 30, 30));
    auto rounded = place<GraphicsFramedBox>(layer, {280, 20}, {100, 70});
    rounded->setPropertyValue(u"roundEdges"_s, 12.0);
    rounded->setPropertyValue(u"fillColor"_s, QColor::fromRgbF(0.2f, 0.6f, 0.3f, 0.8f));
    rounded->setPropertyValue(u"showReflection"_s, true);
    auto rotated = place<GraphicsFramedBox>(layer, {410, 20}, {100, 60});
    rotated->setPropertyValue(u"rotation"_s, 30.0);
    rotated->setPropertyValue(u"blendColor"_s, QColor(250, 200, 0));

    // Text boxes with rich text, one with an inline picture, connected by lines.
    auto person = place<GraphicsFramedTextBox>(layer, {40, 170}, {150, 60});
    person->setPropertyValue(
        u"attributedString"_s,
        AttributedString::value(
            u"<b>Anna Weber</b><br/><i>* 1872 Bremen</i><br/><span style=\"color:#a02020\">"
            u"\u271D 1950</span>"_s));
    person->setPropertyValue(u"roundEdges"_s, 6.0);
    auto partner = place<GraphicsFramedTextBox>(layer, {330, 170}, {150, 60});
    // The picture travels inside the text as a data URL put in place of %1, so neither drawing nor
    // archiving this box depends on an image file on disk.
    partner->setPropertyValue(
        u"attributedString"_s,
        AttributedString::value(
            u"<img src=\"%1\" width=\"24\" height=\"24\"/> <b>Karl Weber</b><br/>1868\u20131931"_s.arg(
                inlinePicture())));
    partner->setPropertyValue(u"fillColor"_s, QColor::fromRgbF(0.9f, 0.85f, 0.7f, 1));
    auto child = place<GraphicsFramedTextBox>(layer, {185, 320}, {150, 50});
    child->setPropertyValue(u"attributedString"_s,
                            AttributedString::value(u"<p align=\"center\">Marie Weber</p>"_s));
    // 350 degrees is the same turn as -10, so the box is slightly tilted and both lines that end
    // at it have to meet a turned shape.
    child->setPropertyValue(u"rotation"_s, 350.0);

    // No coordinates are written for the line, because it takes its position from the two objects.
    // Both ends are set before it is added, so the layer never holds it half connected.
    const auto connect = [&layer](const GraphicsObjectPtr &from, const GraphicsObjectPtr &to, int arrowEnd) {
        auto line = GraphicsBaseObject::create<GraphicsConnectionLine>(&layer);
        line->setPropertyValue(u"arrowEnd"_s, arrowEnd);
        line->setOriginObject(from);
        line->setDestionationObject(to);
        layer.addGraphicsObject(line);
    };
    connect(person, partner, 0);
    connect(person, child, 1);
    connect(partner, child, 2);

    // Free lines: straight, curved with both arrows, dashed, wide dashed elbow.
    const auto line = [&layer](QPointF origin, QPointF destination, int type, int style) {
        // Going by the calls below, type 0 is straight, 1 curved and 2 an elbow, while style 0 is
        // solid and the higher styles are dashed.
        auto object = GraphicsBaseObject::create<GraphicsLine>(&layer);
        object->setPropertyValue(u"origin"_s, origin);
        object->setPropertyValue(u"destination"_s, destination);
        object->setPropertyValue(u"lineType"_s, type);
        object->setPropertyValue(u"lineStyle"_s, style);
        layer.addGraphicsObject(object);
        return object;
    };
    line({30, 420}, {120, 0}, 0, 0);
    auto curve = line({180, 420}, {140, 60}, 1, 0);
    curve->setPropertyValue(u"arrowStart"_s, 1);
    curve->setPropertyValue(u"arrowEnd"_s, 2);
    curve->setPropertyValue(u"lineWidth"_s, 2.0);
    curve->setPropertyValue(u"color"_s, QColor(30, 80, 160));
    line({360, 420}, {120, 40}, 0, 1);
    auto elbow = line({30, 480}, {120, 50}, 2, 2);
    elbow->setPropertyValue(u"lineWidth"_s, 3.0);

    // Free text: centred, left in colour, rotated right-aligned.
    auto text = place<GraphicsText>(layer, {200, 500}, {200, 40});
    // Neither text nor alignment is written for this object, so its defaults decide both.
    text->setPropertyValue(u"fontSize"_s, 18.0);
    auto left = place<GraphicsText>(layer, {400, 480}, {140, 60});
    left->setPropertyValue(u"text"_s, u"A family chart, drawn freely"_s);
    left->setPropertyValue(u"textAlignment"_s, 0);
    left->setPropertyValue(u"fontColor"_s, QColor(20, 110, 60));
    auto turned = place<GraphicsText>(layer, {520, 200}, {120, 30});
    turned->setPropertyValue(u"text"_s, u"Turned"_s);
    turned->setPropertyValue(u"textAlignment"_s, 2);
    turned->setPropertyValue(u"rotation"_s, 90.0);
    turned->setPropertyValue(u"shadow"_s, false);
    // Must match the beginEditing at the top. Without it the layer would go on counting as edited,
    // and its sorting and view sizing would stay postponed.
    layer.endEditing();
}

QString screensDirectory()
{
    // The default applies when the variable is not set and is relative to the working directory of
    // the test run.
    const QString directory = qEnvironmentVariable("ARBORLY_SCREENS_DIR", u"screens"_s);
    QDir().mkpath(directory);
    return directory;
}

// Compares the area both images share, so a 4 by 4 image against a 4 by 3 one checks 12 pixels and
// ignores the last row. Callers therefore make sure of equal sizes first. A null image has no
// pixels and gives 0.
qsizetype differingPixels(const QImage &a, const QImage &b)
{
    // One common format makes the comparison exact on all four channels, alpha included, even when
    // an image arrives premultiplied.
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    qsizetype count = 0;
    for (int y = 0; y < std::min(left.height(), right.height()); ++y) {
        for (int x = 0; x < std::min(left.width(), right.width()); ++x)
            count += left.pixel(x, y) != right.pixel(x, y) ? 1 : 0;
    }
    return count;
}

} // namespace DrawingTestSupport
