/*
 * Draws a themed chart for printing: a background picture with a card for each person on it.
 * moduleForStyle picks the module class from a style's description, rebuild fills the module with
 * boxes made by the box factory, and drawInRect scales picture and boxes together into a
 * rectangle. A new module has no boxes, so rebuild must run before drawing. The view owns one
 * module and paints it centred on a white page of the paper's size.
 */
#include "charts/views/ThemedPrintingChart.h"

#include "platform/foundation/LocalizedString.h"

#include <QDir>
#include <QGraphicsDropShadowEffect>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QTextDocument>
#include <QTextOption>

#include <cmath>

using namespace Qt::StringLiterals;

// The text is taken from the person once, here; later changes to the person show only after
// rebuild has made new boxes.
BaseThemedPrintingChartBox::BaseThemedPrintingChartBox(const Person *person, const QRectF &boxRect)
    : m_person(person), m_boxRect(boxRect), m_text(ThemedPrintStyles::boxText(person))
{
}

void BaseThemedPrintingChartBox::draw(QPainter &) const {}

// Tries 12 pixels first and goes down by one until the text fits or minimumTextSize is reached,
// and returns that size. The document is left laid out at it, ready to draw. At the minimum the
// text may still be taller than the box.
int BaseThemedPrintingChartBox::layOutText(QTextDocument &document, const QFont &font,
                                           const QColor &colour) const
{
    const QRectF textRect = m_boxRect.adjusted(10, 10, -10, -10);
    document.setDocumentMargin(0);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setTextWidth(std::max(0.0, textRect.width()));
    // The name in bold, a blank line, the dates 3 pixels smaller.
    const auto html = [&](int size) -> QString {
        // Names are escaped so that < or & shows as text. Both places are filled in one call, so a
        // %1 inside a name is not taken for a placeholder.
        QString body = u"<div style=\"color:%1\"><b>%2</b>"_s.arg(colour.name(QColor::HexArgb),
                                                                  m_text.name.toHtmlEscaped());
        if (!m_text.dates.isEmpty())
            body += u"<br><br><span style=\"font-size:%1px\">%2</span>"_s.arg(size - 3).arg(
                m_text.dates.toHtmlEscaped());
        return body + u"</div>"_s;
    };
    // The wrap mode may break a word anywhere, which would hide that it is too wide. So each word
    // of the name is measured on its own, in the bold it is drawn in, and a smaller size is tried
    // before a word is split.
    const auto fits = [&] {
        QFont bold = document.defaultFont();
        bold.setBold(true);
        const QFontMetricsF metrics(bold);
        for (const QString &word : m_text.name.split(u' ', Qt::SkipEmptyParts)) {
            if (metrics.horizontalAdvance(word) > textRect.width())
                return false;
        }
        return document.size().height() <= textRect.height();
    };
    int size = 12;
    for (;; --size) {
        QFont sized = font;
        sized.setPixelSize(size);
        document.setDefaultFont(sized);
        // The markup is built anew for each size because the dates carry their own: 9 pixels at
        // size 12.
        document.setHtml(html(size));
        if (size <= minimumTextSize || fits())
            return size;
    }
}

void BaseThemedPrintingChartBox::drawCard(QPainter &painter, const QColor &card, const QColor &text,
                                          const QColor &shadow, QPointF shadowOffset, double blurRadius) const
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(card);
    painter.drawRoundedRect(m_boxRect, 10, 10);

    // The text centred in the box.
    const QRectF textRect = m_boxRect.adjusted(10, 10, -10, -10);
    if (textRect.width() > 0 && textRect.height() > 0 && !m_text.name.isEmpty()) {
        QTextDocument document;
        // Both documents use the same font and width and differ only in colour, so the height
        // measured here also places the coloured text below.
        layOutText(document, painter.font(), shadow);
        const double h = document.size().height();
        // Centred when it fits; a text taller than its box starts at the top, so the name shows.
        const QPointF at(textRect.left(), textRect.top() + std::max(0.0, (textRect.height() - h) / 2));
        painter.setClipRect(m_boxRect);
        // A soft shadow: the text in the shadow colour a few times around the offset, fading.
        const int steps = std::max(1, int(std::round(blurRadius / 2)));
        // A blur radius of 4 gives 2 passes with opacities 0.125 and 0.25; a radius of 5 gives 3,
        // starting at about 0.083. The faintest is drawn first.
        for (int i = steps; i >= 1; --i) {
            painter.save();
            painter.setOpacity(0.25 / i);
            // A positive shadow offset points up, so y is negated: the white box's {2, -2} puts
            // the shadow 2 to the right and 2 down.
            painter.translate(at + QPointF(shadowOffset.x(), -shadowOffset.y()) +
                              QPointF(i - steps / 2.0, 0) * 0.5);
            document.drawContents(&painter);
            painter.restore();
        }
        QTextDocument inColour;
        layOutText(inColour, painter.font(), text);
        painter.translate(at);
        inColour.drawContents(&painter);
    }
    painter.restore();
}

QString WhiteThemedPrintingChartBox::name()
{
    return localizedString(u"_ThemedPrintingChartPane_WhiteChartBoxName"_s);
}

void WhiteThemedPrintingChartBox::draw(QPainter &painter) const
{
    drawCard(painter, QColor::fromRgbF(1, 1, 1, 0.75f), Qt::black, QColor::fromRgbF(0, 0, 0, 0.75f), {2, -2},
             4);
}

QString BlackThemedPrintingChartBox::name()
{
    return localizedString(u"_ThemedPrintingChartPane_BlackChartBoxName"_s);
}

void BlackThemedPrintingChartBox::draw(QPainter &painter) const
{
    drawCard(painter, QColor::fromRgbF(0, 0, 0, 0.75f), Qt::white, QColor::fromRgbF(1, 1, 1, 0.75f), {0, 0},
             5);
}

namespace {

// The background: a drawing rendered at twice the design size (sharp on paper), a picture read as
// it is.
QImage loadBackground(const QString &path, const QSizeF &designSize)
{
    if (path.endsWith(u".svg"_s, Qt::CaseInsensitive)) {
        QSvgRenderer renderer(path);
        QSizeF wanted = designSize * 2;
        // Limits the longer side while keeping the shape: a design of 3000 by 1500 doubles to 6000
        // by 3000 and is rendered at 4000 by 2000.
        if (wanted.width() > 4000 || wanted.height() > 4000)
            wanted.scale(4000, 4000, Qt::KeepAspectRatio);
        const QSize size = wanted.toSize();
        // A null image means no background; drawInRect then draws the boxes alone.
        if (!renderer.isValid() || size.isEmpty())
            return {};
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        // The painter must let go of the image before it is returned.
        painter.end();
        return image;
    }
    QImageReader reader(path);
    reader.setAllocationLimit(256);
    return reader.read();
}

} // namespace

BaseThemedPrintChartModule::BaseThemedPrintChartModule(const QString &stylePath,
                                                       ThemedPrintStyles::Description description,
                                                       ThemedBoxFactory boxFactory)
    : m_description(std::move(description)), m_boxFactory(std::move(boxFactory))
{
    // Reads from m_description, since the parameter has been moved from. A name containing a slash
    // is not loaded, and the module stays without a background.
    if (!m_description.backgroundImageName.isEmpty() && !m_description.backgroundImageName.contains(u'/'))
        m_backgroundImage =
            loadBackground(QDir(stylePath).filePath(m_description.backgroundImageName), m_description.size);
}

std::unique_ptr<BaseThemedPrintChartModule>
BaseThemedPrintChartModule::moduleForStyle(const QString &stylePath, const Person *person,
                                           ThemedBoxFactory boxFactory)
{
    // Returns null when the description cannot be read, its size is empty or its class name is not
    // known here, so callers must check the result.
    std::optional<ThemedPrintStyles::Description> description =
        ThemedPrintStyles::descriptionAtPath(stylePath);
    if (!description || description->size.isEmpty())
        return nullptr;
    // The classes compiled in, by the names a description may give.
    if (description->className == u"AncestorThemedPrintChartModule"_s)
        return std::make_unique<AncestorThemedPrintChartModule>(stylePath, std::move(*description),
                                                                std::move(boxFactory), person);
    return nullptr;
}

void BaseThemedPrintChartModule::drawInRect(QPainter &painter, const QRectF &rect) const
{
    const QSizeF size = chartSize();
    if (size.isEmpty())
        return;
    painter.save();
    painter.translate(rect.topLeft());
    // Boxes and picture use the design's coordinates: a design of 200 by 300 in a rect of 400 by
    // 600 is drawn at twice its size. The axes scale separately, so a rect of another shape
    // stretches the chart.
    painter.scale(rect.width() / size.width(), rect.height() / size.height());
    if (!m_backgroundImage.isNull()) {
        // This mode paints only where the target already has opaque pixels, so the target needs a
        // filled ground; the view paints itself white first. The boxes go back to the normal mode.
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        painter.drawImage(QRectF(QPointF(0, 0), size), m_backgroundImage);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    for (const auto &box : m_boxes)
        box->draw(painter);
    painter.restore();
}

AncestorThemedPrintChartModule::AncestorThemedPrintChartModule(const QString &stylePath,
                                                               ThemedPrintStyles::Description description,
                                                               ThemedBoxFactory boxFactory,
                                                               const Person *startPerson)
    : BaseThemedPrintChartModule(stylePath, std::move(description), std::move(boxFactory)),
      m_startPerson(startPerson)
{
}

void AncestorThemedPrintChartModule::rebuild()
{
    // Cleared first, so that a repeated rebuild does not stack a second set of boxes on the first.
    m_boxes.clear();
    for (const ThemedPrintStyles::Box &box : ThemedPrintStyles::ancestorBoxes(m_description, m_startPerson))
        m_boxes.push_back(m_boxFactory(box.person, box.rect));
}

ThemedPrintingChartView::ThemedPrintingChartView(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"themedPrintingChartView"_s);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

ThemedPrintingChartView::~ThemedPrintingChartView() = default;

// Takes ownership and destroys the previous module; null leaves a white page. The module is not
// rebuilt here.
void ThemedPrintingChartView::setModule(std::unique_ptr<BaseThemedPrintChartModule> module)
{
    m_module = std::move(module);
    update();
}

void ThemedPrintingChartView::setPaperSize(const QSizeF &paperSize)
{
    m_paperSize = paperSize;
    setFixedSize(paperSize.toSize());
    update();
}

QRectF ThemedPrintingChartView::sheetRect() const
{
    const QRectF page(QPointF(0, 0), m_paperSize);
    if (!m_module || m_module->chartSize().isEmpty() || page.isEmpty())
        return {};
    // The sheet is ten times the design size, shrunk if the page is smaller. A chart of 60 by 40
    // wants 600 by 400; on a page of 500 by 700 it becomes 500 by 333, and 480 by 313 after the
    // margin of 10.
    QSizeF sheet = m_module->chartSize() * 10;
    if (sheet.width() > page.width() || sheet.height() > page.height())
        sheet.scale(page.size(), Qt::KeepAspectRatio);
    const QRectF centred(page.center() - QPointF(sheet.width() / 2, sheet.height() / 2), sheet);
    return centred.adjusted(10, 10, -10, -10);
}

void ThemedPrintingChartView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opaque paint attribute promises that every pixel is painted; this fill keeps the promise
    // around the sheet.
    painter.fillRect(rect(), Qt::white);
    if (m_module)
        m_module->drawInRect(painter, sheetRect());
}
