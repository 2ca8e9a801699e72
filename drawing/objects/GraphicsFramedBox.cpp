/*
 * Paints a box in layers, from the back to the front: shadow, fill, colour overlay, gloss, border
 * and last the content that a subclass supplies through drawContent(). The colours and switches
 * are read from the property dictionary at each drawing, and an invalid colour leaves its layer
 * out. The layers share one outline path, which is rebuilt only when the size or the whole-number
 * corner radius differs from the last drawing.
 */
#include "drawing/objects/GraphicsFramedBox.h"

#include "drawing/BezierPathAdditions.h"
#include "drawing/objects/DrawingShadow.h"
#include "platform/foundation/LocalizedString.h"

#include <QColor>
#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

QStringList GraphicsFramedBox::archiveClasses() const
{
    return {u"GraphicsFramedBox"_s, u"GraphicsBox"_s, u"GraphicsBaseObject"_s, u"NSObject"_s};
}

void GraphicsFramedBox::addStandardProperties()
{
    // Its box part depends on the frame limits.
    const StandardPropertiesPart part(*this, typeid(GraphicsFramedBox), frameLimitsSignature());
    if (part.taken())
        return;
    GraphicsBox::addStandardProperties();
    m_userInterfaceProperties.insert(u"borderFillTopic"_s,
                                     InspectorEntry::topic(u"_BorderAndFillTopic"_s, 100));

    m_properties.insert(u"borderColor"_s, QColor(Qt::black));
    m_userInterfaceProperties.insert(u"borderColor"_s,
                                     InspectorEntry::editor(u"ColorPicker"_s, u"_BorderColor"_s, 110));
    m_properties.insert(u"borderWidth"_s, 1.0);
    InspectorEntry width = InspectorEntry::editor(u"Slider"_s, u"_LineWidth"_s, 111);
    width.minValue = 0.001;
    width.maxValue = 10;
    width.numberOfTickMarks = 11;
    m_userInterfaceProperties.insert(u"borderWidth"_s, width);
    m_properties.insert(u"roundEdges"_s, 0.0);
    InspectorEntry round = InspectorEntry::editor(u"Slider"_s, u"_RoundEdges"_s, 20);
    round.minValue = 0;
    round.maxValue = 15;
    round.numberOfTickMarks = 16;
    m_userInterfaceProperties.insert(u"roundEdges"_s, round);
    m_properties.insert(u"fillColor"_s, QColor::fromRgbF(0, 0.4f, 0.8f, 0.5f));
    m_userInterfaceProperties.insert(u"fillColor"_s,
                                     InspectorEntry::editor(u"ColorPicker"_s, u"_FillColor"_s, 110));
    m_properties.insert(u"shadow"_s, true);
    InspectorEntry shadow = InspectorEntry::editor(u"CheckBox"_s, u"_Shadow"_s, 150);
    shadow.checkBoxTitle = drawplaneString(u"_EnableShadow"_s);
    m_userInterfaceProperties.insert(u"shadow"_s, shadow);
    m_properties.insert(u"showReflection"_s, false);
    InspectorEntry reflection = InspectorEntry::editor(u"CheckBox"_s, u"_Reflection"_s, 151);
    reflection.checkBoxTitle = drawplaneString(u"_EnableReflection"_s);
    m_userInterfaceProperties.insert(u"showReflection"_s, reflection);
}

PropertyDictionary GraphicsFramedBox::knownPropertiesWithoutDefault() const
{
    PropertyDictionary known = GraphicsBox::knownPropertiesWithoutDefault();
    // The overlay colour has no default, so a new box carries none and drawBorder() skips that
    // layer until one is set.
    known.insert(u"blendColor"_s, QColor(Qt::black));
    return known;
}

QRectF GraphicsFramedBox::drawingExtent() const
{
    // Half of the border lies outside the outline, plus 1 to spare. A width of 1 gives 1.5, so the
    // floor of 16 applies and leaves room for the shadow; a width of 40 gives 21.
    const qreal reach = std::max<qreal>(16, numberProperty(u"borderWidth"_s, 1) / 2 + 1);
    return cachedBounds().adjusted(-reach, -reach, reach, reach);
}

const QPainterPath &GraphicsFramedBox::outline()
{
    const double radius = numberProperty(u"roundEdges"_s);
    // A radius that is not positive (or not a number) draws square corners (kept as -2; a radius
    // below 1 draws corners of 0).
    const int corners = radius > 0 ? int(std::trunc(std::min(radius, 1.0e6))) : -2;
    if (m_outlineSize != size() || m_outlineRadius != corners) {
        const QRectF rect(QPointF(0, 0), size());
        m_outline = QPainterPath();
        if (corners >= 0)
            m_outline = BezierPathAdditions::pathWithRect(rect, corners);
        else
            m_outline.addRect(rect);
        m_outlineSize = size();
        m_outlineRadius = corners;
    }
    return m_outline;
}

void GraphicsFramedBox::drawBorder(QPainter &painter)
{
    const qreal w = size().width();
    const qreal h = size().height();
    const QPainterPath &outline = this->outline();

    const QColor fill = colorProperty(u"fillColor"_s);
    if (fill.isValid()) {
        // Drawn before the fill, which then covers the part under the box. A box without a valid
        // fill colour casts no shadow.
        if (boolProperty(u"shadow"_s))
            DrawingShadow{0.5, {4, 4}, 5}.drawForPath(painter, outline, rotation());
        painter.fillPath(outline, fill);
    }
    const QColor blendColour = colorProperty(u"blendColor"_s);
    if (blendColour.isValid()) {
        // The colour at a quarter of its opacity, fading in from nothing at the top.
        QColor full = blendColour.toRgb();
        full.setAlphaF(blendColour.alphaF() * 0.25f);
        // The same colour with no opacity, so that only the opacity changes along the gradient and
        // not the hue. An overlay with alpha 0.8 ends at 0.2.
        QColor clear = full;
        clear.setAlphaF(0);
        BezierPathAdditions::fillPath(painter, outline, clear, full);
    }
    if (boolProperty(u"showReflection"_s)) {
        painter.save();
        painter.setClipPath(outline, Qt::IntersectClip);
        QPainterPath gloss;
        // A wide ellipse centred on the top edge, so its lower half reaches down to the middle of
        // the box. For 200 by 100 it is the rectangle (-150, -50, 500, 100); the clip cuts off
        // what lies outside the outline.
        gloss.addEllipse(QRectF(-w / 4 - h, -h / 2, 1.5 * w + 2 * h, h));
        painter.fillPath(gloss, QColor::fromRgbF(1, 1, 1, 0.2f));
        painter.restore();
    }
    const QColor border = colorProperty(u"borderColor"_s);
    const double borderWidth = numberProperty(u"borderWidth"_s, 1);
    // Borders of 0.1 or thinner are not drawn at all, although the slider goes down to 0.001.
    if (border.isValid() && borderWidth > 0.1)
        painter.strokePath(outline, QPen(border, borderWidth));
    // Comes last so that the content lies over fill, gloss and border.
    drawContent(painter);
}

void GraphicsFramedBox::drawContent(QPainter & /*painter*/) {}
