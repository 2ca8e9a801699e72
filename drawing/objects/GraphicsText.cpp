/*
 * Draws a plain, word-wrapped text inside a box in a single font, colour and alignment, all read
 * from the properties at each drawing. On a screen a soft shadow made of faint copies goes under
 * the text. The painter's state is saved around this work, so that the base class, called last,
 * draws without the text's clip, font and pen.
 */
#include "drawing/objects/GraphicsText.h"

#include "drawing/BezierPathAdditions.h"
#include "drawing/objects/DrawingShadow.h"
#include "platform/foundation/LocalizedString.h"

#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>

using namespace Qt::StringLiterals;

QStringList GraphicsText::archiveClasses() const
{
    return {u"GraphicsText"_s, u"GraphicsBox"_s, u"GraphicsBaseObject"_s, u"NSObject"_s};
}

void GraphicsText::addStandardProperties()
{
    // Its box part depends on the frame limits.
    const StandardPropertiesPart part(*this, typeid(GraphicsText), frameLimitsSignature());
    if (part.taken())
        return;
    GraphicsBox::addStandardProperties();
    // Follows the base class's defaults, so that this size is the one that stays.
    m_properties.insert(u"size"_s, QSizeF(200, 40));
    m_properties.insert(u"shadow"_s, true);
    InspectorEntry shadow = InspectorEntry::editor(u"CheckBox"_s, u"_Shadow"_s);
    shadow.checkBoxTitle = drawplaneString(u"_EnableShadow"_s);
    m_userInterfaceProperties.insert(u"shadow"_s, shadow);
    m_properties.insert(u"text"_s, drawplaneString(u"_NewText"_s));
    m_userInterfaceProperties.insert(u"text"_s, InspectorEntry::editor(u"TextView"_s, u"_Text"_s));
    m_properties.insert(u"fontSize"_s, 12.0);
    InspectorEntry fontSize = InspectorEntry::editor(u"Slider"_s, u"_FontSize"_s);
    fontSize.minValue = 8;
    fontSize.maxValue = 50;
    fontSize.numberOfTickMarks = 24;
    m_userInterfaceProperties.insert(u"fontSize"_s, fontSize);
    m_properties.insert(u"fontColor"_s, QColor::fromRgbF(0, 0, 0, 1));
    m_userInterfaceProperties.insert(u"fontColor"_s,
                                     InspectorEntry::editor(u"ColorPicker"_s, u"_FontColor"_s));
    // The number is the position in the options below, so 1 is centred; innerDraw() relies on the
    // same order.
    m_properties.insert(u"textAlignment"_s, 1);
    InspectorEntry alignment = InspectorEntry::editor(u"PopUp"_s, u"_TextAlignment"_s);
    alignment.options = {drawplaneString(u"_LeftTextAlignment"_s), drawplaneString(u"_CenterTextAlignment"_s),
                         drawplaneString(u"_RightTextAlignment"_s)};
    m_userInterfaceProperties.insert(u"textAlignment"_s, alignment);
}

void GraphicsText::innerDraw(QPainter &painter, bool selected)
{
    QColor colour = colorProperty(u"fontColor"_s);
    if (!colour.isValid())
        colour = Qt::black;
    // Centred also serves for any number other than 0 and 2.
    Qt::Alignment alignment = Qt::AlignHCenter;
    switch (int(numberProperty(u"textAlignment"_s, 1))) {
    case 0:
        alignment = Qt::AlignLeft;
        break;
    case 2:
        alignment = Qt::AlignRight;
        break;
    default:
        break;
    }
    // One unit of the font size is one unit of the drawing, whatever the device's resolution.
    QFont font = QGuiApplication::font();
    const qreal dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    // Points are turned into drawing units: at 96 dpi a font size of 12 becomes 9 points, which is
    // 12 units high again. A missing device or a resolution of zero counts as 96, and sizes below
    // 1 are raised to 1 because QFont accepts only positive ones.
    font.setPointSizeF(std::max(numberProperty(u"fontSize"_s, 12), 1.0) * 72.0 / (dpi > 0 ? dpi : 96));
    const QRectF rect(QPointF(0, 0), size());
    const QString text = stringProperty(u"text"_s);
    const int flags = int(alignment) | Qt::AlignTop | Qt::TextWordWrap;
    painter.save();
    painter.setFont(font);
    // Text that does not fit the box is cut off at its edge, and so is the shadow.
    painter.setClipRect(rect, Qt::IntersectClip);
    // Other targets get the text alone, without the copies.
    if (boolProperty(u"shadow"_s) && BezierPathAdditions::isDrawingToScreen(painter)) {
        // A soft shadow: faint copies spread around the offset stand for the blur.
        const DrawingShadow shadow{0.5, {3, 3}, 6};
        // The painter is already turned with the object, so the offset is worked out from the
        // rotation.
        const QPointF offset = shadow.offsetInObject(rotation());
        QColor shade(0, 0, 0);
        // Where all five copies overlap, the opacity adds up to about 0.38 (1 - 0.91^5); towards
        // the edges fewer overlap and the shade thins out.
        shade.setAlphaF(0.09f);
        painter.setPen(shade);
        const qreal spread = 1.5;
        const QPointF around[] = {{0, 0}, {spread, 0}, {-spread, 0}, {0, spread}, {0, -spread}};
        for (const QPointF &step : around)
            m_drawnText.draw(painter, rect.translated(offset + step), flags, text);
    }
    painter.setPen(colour);
    m_drawnText.draw(painter, rect, flags, text);
    painter.restore();
    GraphicsBox::innerDraw(painter, selected);
}
