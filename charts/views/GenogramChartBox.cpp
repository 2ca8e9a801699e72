/*
 * Represents one person in a genogram as a symbol, square or round, beside a panel of events, and
 * takes part in laying out the boxes around it. Person data is first copied into properties, from
 * which the content and the drawing are made, so a box can be drawn without its person. Going up,
 * a box creates a connection for its parents, which carries the generation on; going down, it
 * stacks a partner and children in a column beneath itself. Boxes are generated first, then
 * measured and aligned, and the lines come last because they read the final positions.
 */
#include "charts/views/GenogramChartBox.h"

#include "charts/views/ChartBoxOptionsWidget.h"
#include "charts/views/ChartLine.h"
#include "charts/views/ChartPaneObjects.h"
#include "charts/views/GenogramChartConnection.h"
#include "charts/views/GenogramChartPane.h"
#include "drawing/BezierPathAdditions.h"
#include "drawing/GraphicsUtilities.h"
#include "drawing/PngWriter.h"
#include "drawing/objects/AttributedString.h"
#include "drawing/objects/DrawingShadow.h"
#include "drawing/objects/Drawplane.h"
#include "drawing/objects/GraphicsLine.h"
#include "drawing/objects/RichTextDocument.h"
#include "drawing/views/GraphicsView.h"
#include "model/ChildRelation.h"
#include "model/Family.h"
#include "model/Person.h"
#include "platform/appearance/ColorAdditions.h"
#include "platform/images/Images.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

int truncated(double value)
{
    return int(std::trunc(value));
}

// Prepares rich text wrapped to a given width. The margin is zero so that the insets in
// drawTexts() are the only ones. The width is kept at 1 or more, as a negative width would turn
// wrapping off.
std::unique_ptr<QTextDocument> laidOut(const QString &html, qreal width)
{
    auto text = std::make_unique<RichTextDocument>();
    text->setRichText(html);
    text->setDocumentMargin(0);
    text->setTextWidth(std::max<qreal>(width, 1));
    return text;
}

} // namespace

GenogramChartBox::GenogramChartBox(BaseChartFunctionPaneController *pane, Person *person, int level)
    : ChartBox(pane), m_person(person), m_level(level)
{
}

GenogramChartBox::~GenogramChartBox() = default;

// The order matters: generateContent() reads the name and sex that setPersonProperties() stores.
// The box comes back finished but not yet added to the layer.
std::shared_ptr<GenogramChartBox> GenogramChartBox::make(Drawplane *layer, Person *person, int level,
                                                         BaseChartFunctionPaneController *pane)
{
    auto box = GraphicsBaseObject::create<GenogramChartBox>(layer, pane, person, level);
    box->setPersonProperties();
    box->generateContentOnly();
    box->sizeHeightToFit();
    return box;
}

QStringList GenogramChartBox::archiveClasses() const
{
    QStringList classes = ChartBox::archiveClasses();
    classes.prepend(u"GenogramChartBox"_s);
    return classes;
}

// The width grows with the pane's font scale while the height is constant, which the stacking and
// the square symbol depend on. A box without a pane uses a scale of 1.
void GenogramChartBox::addStandardProperties()
{
    ChartBox::addStandardProperties();
    m_properties.remove(u"roundEdges"_s);
    m_userInterfaceProperties.remove(u"roundEdges"_s);
    const double scale = hostPane() ? hostPane()->relativeFontScaleFactor() : 1.0;
    m_properties.insert(u"size"_s, QSizeF(baseWidth * scale, height));
    m_properties.insert(u"borderWidth"_s, 3.0);
    m_properties.insert(u"borderColor"_s, QColor(Qt::white));
    m_properties.insert(u"fillColor"_s, ColorAdditions::transparentManColor());
    // Stored with every box, so a saved genogram reads them back.
    m_properties.insert(u"personImage"_s, QByteArray());
    m_properties.insert(u"personName"_s, QString());
    m_properties.insert(u"personIsFemale"_s, false);
    m_properties.insert(u"nameString"_s, AttributedString::value(QString()));
}

// Copies what drawing needs from the person into the properties. Without a person it changes
// nothing, so stored values survive.
void GenogramChartBox::setPersonProperties()
{
    if (!m_person)
        return;
    const double h = size().height();
    if (paneOption(u"showPersonPictures"_s)) {
        // Asks for a square picture as high as the box, the size of the symbol it will fill. If
        // there is none, the property stays as it was and drawBorder() falls back to a coloured
        // symbol.
        const QImage picture = m_person->bestImageWithSize(QSizeF(h, h));
        if (!picture.isNull())
            setPropertyValue(u"personImage"_s, PngWriter::pngData(picture));
    }
    setPropertyValue(u"personName"_s, m_person->fullNameWithKekule());
    setPropertyValue(u"personIsFemale"_s, m_person->isFemale());
    // Written as 0 or 1 when the pane marks the dead; otherwise the property is left alone.
    if (paneOption(u"markDeadPersons"_s))
        setPropertyValue(u"markedAsDead"_s, m_person->isLiving() ? 0 : 1);
}

// Sets colours and border anew each time, so changes made to them by hand are lost on
// regeneration. Events need the person itself, whereas the name comes from the stored property.
void GenogramChartBox::generateContent()
{
    const bool female = boolProperty(u"personIsFemale"_s);
    setPropertyValue(u"fillColor"_s, female ? ColorAdditions::transparentWomanColor()
                                            : ColorAdditions::transparentManColor());
    setPropertyValue(u"borderWidth"_s, 3.0);
    setPropertyValue(u"borderColor"_s, QColor(Qt::white));
    const QString name = stringProperty(u"personName"_s);
    setPropertyValue(u"nameString"_s, AttributedString::value(u"<div align=\"center\">"_s +
                                                              styled(name, Style::Bold) + u"</div>"_s));
    if (m_person)
        appendEventContentForPerson(m_person);
}

// Despite its name it measures no text: the height is fixed, and text that doesn't fit is clipped
// in drawTexts().
void GenogramChartBox::sizeHeightToFit()
{
    const double scale = hostPane() ? hostPane()->relativeFontScaleFactor() : 1.0;
    setPropertyValue(u"size"_s, QSizeF(baseWidth * scale, height));
}

// Drops the laid-out texts that a change makes stale, and the next draw builds them again. Size
// counts for both because their wrapping widths come from it. An empty key is taken as a change to
// everything.
void GenogramChartBox::propertyDidChange(const QString &key)
{
    ChartBox::propertyDidChange(key);
    if (key.isEmpty() || key == u"nameString"_s || key == u"size"_s)
        m_nameText.reset();
    if (key.isEmpty() || key == u"attributedString"_s || key == u"size"_s)
        m_eventText.reset();
}

void GenogramChartBox::setAboveConnection(const std::shared_ptr<GenogramChartConnection> &connection)
{
    m_aboveConnection = connection;
}

void GenogramChartBox::setBelowConnection(const std::shared_ptr<GenogramChartConnection> &connection)
{
    m_belowConnection = connection;
}

// Carries the chart one generation up, using the person's first parental family. With a
// generations count of 3, boxes at levels 0 to 2 create connections, at levels 1 to 3. It does
// nothing in a pane that isn't a genogram pane.
void GenogramChartBox::generateAboveConnection()
{
    auto *pane = qobject_cast<GenogramChartPane *>(hostPane());
    if (!pane || !m_person || pane->generationsCount() <= m_level)
        return;
    const QList<Family *> families = m_person->familiesWithPersonAsChild();
    if (families.isEmpty())
        return;
    Drawplane *layer = hostDrawplane();
    auto parents =
        GraphicsBaseObject::create<GenogramChartConnection>(layer, families.front(), m_level + 1, pane);
    // Box and connection are linked both ways before the connection generates its own boxes. The
    // box must be held by a shared_ptr, or shared_from_this() fails.
    m_aboveConnection = parents;
    parents->addBelowBox(std::static_pointer_cast<GenogramChartBox>(shared_from_this()));
    parents->generateBoxesAndSubConnections();
    if (layer)
        layer->addGraphicsObject(parents);
}

// Adds the partner and the children as a column, all at this box's level. It does nothing if a
// connection below exists. Nothing here clears m_belowBoxes, so it is meant to run once per box.
void GenogramChartBox::generateBelowBoxes()
{
    if (belowConnection() || !m_person)
        return;
    Family *family = nullptr;
    Person *partner = nullptr;
    // Takes the first family that has a partner; families without one are passed over along with
    // their children.
    for (Family *candidate : m_person->familiesWithPersonAsParent()) {
        if (Person *other = candidate->partnerForPerson(m_person)) {
            family = candidate;
            partner = other;
            break;
        }
    }
    if (!family)
        return;
    Drawplane *layer = hostDrawplane();
    auto partnerBox = make(layer, partner, m_level, hostPane());
    if (layer)
        layer->addGraphicsObject(partnerBox);
    partnerBox->connectWithBox(std::static_pointer_cast<ChartBox>(shared_from_this()))
        ->setPropertyValue(u"lineStyle"_s, 1);
    m_belowBoxes.push_back(partnerBox);
    std::shared_ptr<GenogramChartBox> previous = partnerBox;
    // Links the column as a chain: this box to the partner, the partner to the oldest child, and
    // each child to the next. The order in m_belowBoxes is the order in which alignBoxesBelow()
    // stacks them.
    for (const ChildRelation *relation : ChartPaneObjects::childRelationsByBirthDate(*family)) {
        Person *child = relation->child();
        auto childBox = make(layer, child, m_level, hostPane());
        if (layer)
            layer->addGraphicsObject(childBox);
        const std::shared_ptr<ChartLine> line = previous->connectWithBox(childBox);
        line->setPropertyValue(u"lineStyle"_s, 1);
        line->setPropertyValue(u"color"_s, QColor(Qt::gray));
        m_belowBoxes.push_back(childBox);
        previous = childBox;
    }
}

// The column below is no wider than this box, since make() gives boxes of one pane the same width.
int GenogramChartBox::requiredWidthBelowIncludingBox() const
{
    return truncated(size().width());
}

// The parents' row may be wider than the box, so the larger of the two is needed for neighbours
// not to overlap.
int GenogramChartBox::requiredWidthAboveIncludingBox() const
{
    const int own = truncated(size().width());
    const GenogramChartConnection *above = aboveConnection();
    return above ? std::max(own, above->requiredTotalWidth()) : own;
}

// Counts this box and n stacked ones of equal height, each with a gap above it. With height 100
// and two boxes below, that is 300 plus two stack distances.
int GenogramChartBox::requiredHeightBelowIncludingBox() const
{
    const int h = truncated(size().height());
    const int n = int(m_belowBoxes.size());
    return h + n * h + n * GenogramChartConnection::stackDistance;
}

void GenogramChartBox::alignAboveConnection()
{
    GenogramChartConnection *parents = aboveConnection();
    if (!parents)
        return;
    const QPointF o = origin();
    const QSizeF s = size();
    // The connection is centred on the box horizontally. Its height is measured up from the box's
    // lower edge: with that edge at 600 and a required height of 100, it lies rowDistance above
    // 500. It gets this origin before its own boxes are aligned.
    parents->setPropertyValue(u"origin"_s, QPointF(o.x() + s.width() / 2,
                                                   o.y() + s.height() - GenogramChartConnection::rowDistance -
                                                       parents->requiredHeightBelow()));
    parents->alignBoxesAndSubConnections();
}

// Stacks the boxes straight below this one, left edges in line. This box must have its final
// origin first, and positions are cut to whole numbers at each step.
void GenogramChartBox::alignBoxesBelow()
{
    const QPointF o = origin();
    int y = truncated(o.y() + size().height() + GenogramChartConnection::stackDistance);
    for (const auto &box : m_belowBoxes) {
        box->setPropertyValue(u"origin"_s, QPointF(o.x(), y));
        y = truncated(y + box->size().height() + GenogramChartConnection::stackDistance);
    }
}

// Draws the vertical line from this box to a connection and then continues upward. It reads
// origins, so alignment has to be finished.
void GenogramChartBox::generateLinesToBoxesFromConnection(GenogramChartConnection *connection)
{
    Drawplane *layer = hostDrawplane();
    if (!connection || !layer)
        return;
    const double oy = connection->origin().y();
    const QPointF o = origin();
    const QSizeF s = size();
    // A connection with a single box has nothing to join, so no line is drawn to it.
    if (connection->aboveBoxes().size() + connection->belowBoxes().size() > 1) {
        auto line = GraphicsBaseObject::create<GraphicsLine>(layer);
        if (connection == aboveConnection()) {
            line->setPropertyValue(u"origin"_s, QPointF(o.x() + s.width() / 2, o.y()));
            line->setPropertyValue(u"destination"_s, QPointF(0, oy - o.y()));
        } else {
            line->setPropertyValue(u"origin"_s, QPointF(o.x() + s.width() / 2, o.y() + s.height()));
            // The destination is relative to the line's origin. For a box at y 300 with height 80
            // and a connection at 450, the line starts at 380 and has a destination of 70.
            line->setPropertyValue(u"destination"_s, QPointF(0, oy - o.y() - s.height()));
        }
        layer->addGraphicsObject(line);
    }
    // Going on only to a different connection keeps the walk from returning to the one it came
    // from, which would recurse without end.
    if (GenogramChartConnection *above = aboveConnection(); above && above != connection)
        above->generateLinesToBoxes();
}

void GenogramChartBox::generateWidget(ChartBoxOptionsWidget &widget)
{
    // The commands run after this method has returned, so each keeps its own copy of this helper.
    // The person is read when a command is chosen.
    const auto open = [this](const QString &pane) { openPaneWithObject(pane, u"personObject"_s, m_person); };
    addPaneCommand(widget, "_GenogramChartPane_JumpToPersonsAncestorChart", "AncestorChartListIcon.png",
                   u"AncestorChartPane"_s, [open] { open(u"AncestorChartPane"_s); });
    addPaneCommand(widget, "_GenogramChartPane_JumpToPersonsDescendantChart", "DescendantChartListIcon.png",
                   u"DescendantChartPane"_s, [open] { open(u"DescendantChartPane"_s); });
    addPaneCommand(widget, "_GenogramChartPane_JumpToPersonsFanChart", "FanChartListIcon.png",
                   u"FanChartPane"_s, [open] { open(u"FanChartPane"_s); });
    widget.insertSpacing(10);
    addPaneCommand(widget, "_GenogramChartPane_JumpToPersonEditPane", "EditPersonListIcon.png",
                   u"EditPersonPane"_s, [open] { open(u"EditPersonPane"_s); });
}

// Draws the whole box from back to front: shadow, panel, symbol, picture or colour, border, cross
// and finally the content.
void GenogramChartBox::drawBorder(QPainter &painter)
{
    const QSizeF s = size();
    const double w = s.width();
    const double h = s.height();
    const bool female = boolProperty(u"personIsFemale"_s);
    // A circle leaves empty corners beside the panel, so for women the panel begins at the
    // circle's middle and runs behind it. The square for men meets the panel edge to edge.
    const QRectF panel = female ? QRectF(h / 2, 0, w - h / 2, h) : QRectF(h, 0, w - h, h);
    QPainterPath symbol;
    if (female)
        symbol.addEllipse(QRectF(0, 0, h, h));
    else
        symbol.addRect(QRectF(0, 0, h, h));
    QPainterPath panelPath;
    panelPath.addRect(panel);
    QColor fill = colorProperty(u"fillColor"_s);
    if (!fill.isValid())
        fill = ColorAdditions::transparentManColor();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (boolProperty(u"shadow"_s, true) && GraphicsView::isDrawingToScreen(painter)) {
        const DrawingShadow shadow{0.5, {4, 4}, 5};
        // Uniting both outlines gives one shadow for the whole box, so the symbol casts none onto
        // the panel.
        shadow.drawForPath(painter, panelPath.united(symbol), rotation());
    }
    QColor panelFill = fill;
    panelFill.setAlphaF(0.5f);
    painter.fillPath(panelPath, panelFill);
    // White goes under the symbol because the picture is drawn at 60 percent opacity. It hides the
    // panel behind the circle and gives the picture's composition mode pixels to paint on.
    painter.fillPath(symbol, Qt::white);
    const QImage picture = pictureProperty(u"personImage"_s);
    if (!picture.isNull()) {
        painter.save();
        // Cuts the picture to the circle or square. The inner save and restore keep this clip, the
        // opacity and the composition mode from affecting the border and cross.
        painter.setClipPath(symbol, Qt::IntersectClip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setOpacity(0.6);
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        const QRectF target =
            GraphicsUtilities::fittedRectInBounds(QRectF(0, 0, h, h), QSizeF(picture.size()));
        painter.drawImage(target, picture);
        painter.restore();
    } else {
        QColor opaque = fill;
        BezierPathAdditions::fillPath(
            painter, symbol, opaque,
            ColorAdditions::blendedColorWithFraction(opaque, 0.3, QColor(Qt::black)));
    }
    const QColor border = colorProperty(u"borderColor"_s);
    const double borderWidth = numberProperty(u"borderWidth"_s);
    if (border.isValid() && borderWidth > 0)
        painter.strokePath(symbol, QPen(border, borderWidth));
    // The cross keeps 25 from each edge, so at height 100 its arms run from 25 to 75. At 50 or
    // less they would shrink to a point or turn inside out.
    if (numberProperty(u"markedAsDead"_s) != 0 && h > 50) {
        QPainterPath cross;
        cross.moveTo(25, 25);
        cross.lineTo(h - 25, h - 25);
        cross.moveTo(h - 25, 25);
        cross.lineTo(25, h - 25);
        painter.strokePath(cross, QPen(ColorAdditions::blendedColorWithFraction(fill, 0.3, QColor(Qt::white)),
                                       10, Qt::SolidLine, Qt::RoundCap));
    }
    // Restored before the content is drawn, so text and button start from the caller's painter
    // state.
    painter.restore();
    drawContent(painter);
}

void GenogramChartBox::drawContent(QPainter &painter)
{
    const QSizeF s = size();
    const double w = s.width();
    const double h = s.height();
    if (drawsVisibleText(painter))
        drawTexts(painter, w, h);
    // The command button belongs to the screen only: exports and prints never show it.
    if (hostPane() && currentViewForDrawing() && GraphicsView::isDrawingToScreen(painter)) {
        // Loaded at the first draw that needs it and then shared by all boxes.
        static const QImage image = Images::imageNamed(u"ChartBoxOptions.png"_s, QSize(32, 32));
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rectForOptionsButton(), image);
        painter.restore();
    }
}

// Lays the texts out on first use and keeps them until propertyDidChange() drops them. The
// wrapping widths match the rectangles below, which are inset by 10 on both sides.
void GenogramChartBox::drawTexts(QPainter &painter, double w, double h) const
{
    if (!m_nameText)
        m_nameText = laidOut(richTextProperty(u"nameString"_s), h - 20);
    if (!m_eventText)
        m_eventText = laidOut(richTextProperty(u"attributedString"_s), w - h - 20);
    QAbstractTextDocumentLayout::PaintContext context;
    // Sets black explicitly, so text without a colour of its own doesn't follow the application's
    // palette.
    context.palette.setColor(QPalette::Text, Qt::black);

    const double nameHeight = m_nameText->documentLayout()->documentSize().height();
    // Centres the name vertically with a tenth of extra height. In a box 100 high, a name 40 high
    // gets a rectangle of 44 starting at 28. A name taller than the box starts above it and is cut
    // at both ends by the clip.
    const QRectF nameRect(10, (h - 1.1 * nameHeight) / 2, h - 20, 1.1 * nameHeight);
    painter.save();
    painter.setClipRect(QRectF(0, 0, h, h), Qt::IntersectClip);
    painter.translate(nameRect.topLeft());
    context.clip = QRectF(QPointF(0, 0), nameRect.size());
    m_nameText->documentLayout()->draw(&painter, context);
    painter.restore();

    // The events start right of the symbol's square for both shapes. They are aligned to the top,
    // so a long list loses its last lines.
    const QRectF eventRect = QRectF(h, 0, w - h, h).adjusted(10, 5, -10, -5);
    painter.save();
    painter.setClipRect(eventRect, Qt::IntersectClip);
    painter.translate(eventRect.topLeft());
    // The clip is given in the document's own coordinates, which begin at zero after the
    // translation.
    context.clip = QRectF(QPointF(0, 0), eventRect.size());
    m_eventText->documentLayout()->draw(&painter, context);
    painter.restore();
}
