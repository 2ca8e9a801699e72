/*
 * Holds one event mark of a timeline bar, a pointer with a label beneath it, and draws, saves and
 * restores it. The position is counted from the bar's left edge and the row says how far down the
 * label goes; the bar sets the row after construction and passes the height when drawing.
 * registerArchivedClass() must have run before an archive with marks is read, as it ties the class
 * name to the decoder.
 */
#include "charts/views/TimeLineChartObjectEvent.h"

#include "drawing/BezierPathAdditions.h"
#include "drawing/objects/DrawableRegistry.h"
#include "platform/appearance/ColorAdditions.h"
#include "platform/foundation/KeyedArchiveRegistry.h"
#include "platform/foundation/KeyedUnarchiver.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

TimeLineChartObjectEvent::TimeLineChartObjectEvent(int widthPosition, const QColor &color,
                                                   std::optional<QFont> font)
    : m_widthPosition(widthPosition), m_color(color), m_font(std::move(font))
{
}

QStringList TimeLineChartObjectEvent::archiveClasses() const
{
    return {u"TimeLineChartObjectEvent"_s, u"NSObject"_s};
}

void TimeLineChartObjectEvent::encodeWithCoder(KeyedArchiver &coder) const
{
    coder.encodeObject(u"label"_s, QVariant(m_label));
    coder.encodeInt(u"widthPosition"_s, m_widthPosition);
    coder.encodeInt(u"offset"_s, m_offset);
    // A mark without a font saves none, so it falls back to the default font again after loading.
    if (m_font)
        coder.encodeObject(u"font"_s, QVariant::fromValue(*m_font));
    // Beyond the mark's own keys: a family event's green survives a save, so that a saved
    // timeline draws exactly as the pane did.
    if (m_archivesColor && m_color.isValid())
        coder.encodeObject(u"color"_s, QVariant::fromValue(m_color));
}

Result<std::shared_ptr<TimeLineChartObjectEvent>>
TimeLineChartObjectEvent::initWithCoder(KeyedUnarchiver &coder)
{
    // Starts from a default mark, so a missing key leaves the default value and is no error.
    auto mark = std::make_shared<TimeLineChartObjectEvent>();
    if (coder.containsValue(u"label"_s)) {
        const Result<QVariant> label = coder.decodeObject(u"label"_s);
        if (!label)
            return Error{label.error()};
        // An invalid value counts as an empty label; a value of another type is an error.
        if (label->isValid() && label->typeId() != QMetaType::QString)
            return Error{u"the label of a timeline mark is not a string"_s};
        mark->m_label = label->toString();
    }
    // Both numbers go through the same checks and are written through pointers to the new mark's
    // fields.
    for (const auto &[key, slot] :
         {std::pair{u"widthPosition"_s, &mark->m_widthPosition}, std::pair{u"offset"_s, &mark->m_offset}}) {
        if (!coder.containsValue(key))
            continue;
        // Read as 64 bits and checked before it is narrowed, so a huge number cannot wrap round to
        // a plausible position.
        const Result<qint64> value = coder.decodeInt(key);
        if (!value)
            return Error{value.error()};
        // A mark lies on a bar: positions and rows beyond any chart are refused.
        if (*value < -1000000 || *value > 1000000)
            return Error{u"a timeline mark's \"%1\" is out of range"_s.arg(key)};
        *slot = int(*value);
    }
    // Row -1 would put the label at h + 7, across the pointer.
    if (mark->m_offset < 0)
        return Error{u"a timeline mark's row is negative"_s};
    if (coder.containsValue(u"font"_s)) {
        const Result<QVariant> font = coder.decodeObject(u"font"_s);
        if (!font)
            return Error{font.error()};
        // A font of another type is passed over, unlike a wrong label, and the default font is
        // used.
        if (font->metaType() == QMetaType::fromType<QFont>())
            mark->m_font = font->value<QFont>();
    }
    // Without this key the colour is left for the bar to fill in when it draws.
    if (coder.containsValue(u"color"_s)) {
        const Result<QVariant> color = coder.decodeObject(u"color"_s);
        if (!color)
            return Error{color.error()};
        if (color->metaType() == QMetaType::fromType<QColor>())
            mark->m_color = color->value<QColor>();
    }
    return mark;
}

void TimeLineChartObjectEvent::registerArchivedClass()
{
    // The static makes the registration run once, however often this is called.
    [[maybe_unused]] static const bool registered = [] {
        ArchivedClass archived;
        archived.className = u"TimeLineChartObjectEvent"_s;
        // The mark is wrapped as a KeyedArchivablePtr because TimeLineChartObject::initWithCoder()
        // accepts its list entries only in that form.
        archived.decode = [](KeyedUnarchiver &coder) -> Result<QVariant> {
            Result<std::shared_ptr<TimeLineChartObjectEvent>> mark = initWithCoder(coder);
            if (!mark)
                return Error{mark.error()};
            return QVariant::fromValue(KeyedArchivablePtr(*mark));
        };
        KeyedArchiveRegistry::shared().registerClass(std::move(archived));
        DrawableRegistry::registerArchivableClass(u"TimeLineChartObjectEvent"_s);
        // A mark keeps its font and colour under keys of its own.
        DrawableRegistry::registerArchivableClass(u"NSFont"_s);
        DrawableRegistry::registerArchivableClass(u"NSColor"_s);
        return true;
    }();
}

void TimeLineChartObjectEvent::drawAtHeight(QPainter &painter, double h, bool toScreen) const
{
    // h is the height of the tip. The pointer is 4 wide and 22 high, and its top 4 units form the
    // point.
    const double p = m_widthPosition;
    QPainterPath pointer;
    pointer.moveTo(p - 2, h + 4);
    pointer.lineTo(p, h);
    pointer.lineTo(p + 2, h + 4);
    pointer.lineTo(p + 2, h + 22);
    pointer.lineTo(p - 2, h + 22);
    pointer.closeSubpath();
    if (toScreen)
        painter.fillPath(pointer, Qt::white);
    // Grey serves a mark drawn without a colour from its bar; this method is const and leaves the
    // stored colour as it is.
    const QColor color = m_color.isValid() ? m_color : QColor(Qt::gray);
    BezierPathAdditions::fillPath(painter, pointer,
                                  ColorAdditions::blendedColorWithFraction(color, 0.3, Qt::black),
                                  ColorAdditions::blendedColorWithFraction(color, 0.7, Qt::black), true);
    if (m_label.isEmpty())
        return;
    QFont font = m_font.value_or(QFont());
    // The size of 10 points applies only to the default font; a font of the mark's own keeps its
    // size.
    if (!m_font)
        font.setPointSizeF(10);
    const QFontMetricsF metrics(font);
    painter.save();
    painter.setFont(font);
    painter.setPen(Qt::black);
    const double width = metrics.horizontalAdvance(m_label);
    // Text is placed by its baseline, so the ascent is added to the top of the row. With h at 18,
    // row 2 starts at 18 + 22 + 30 = 70.
    painter.drawText(QPointF(p - width / 2, h + 22 + 15 * m_offset + metrics.ascent()), m_label);
    painter.restore();
}
