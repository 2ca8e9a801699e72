/*
 * Builds, places and paints the small family chart of one person: ancestors to the right, partners
 * below, and each partner's children to the left of that partner. The chart's constructor walks
 * the persons and families, creates the boxes and fixes their rects. picture() then copies rects,
 * texts, colours and links into a plain value, which can be painted and written as a PNG on
 * another thread without touching the document. The image map is made from the same rects, so its
 * areas fit the picture pixel for pixel.
 */
#include "publishing/website/WebSiteExportPersonChart.h"

#include "drawing/BezierPathAdditions.h"
#include "drawing/PngWriter.h"
#include "model/ChildRelation.h"
#include "model/Family.h"
#include "model/Person.h"
#include "model/PrivacyFilter.h"
#include "publishing/reports/ReportData.h"
#include "publishing/website/WebSiteExport.h"

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QSemaphore>
#include <QTextLayout>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace {

// Parents and grandparents, counted separately from the start person and from each partner.
constexpr int ancestorLevels = 2;
constexpr double rowGap = 24;
// moveAllObjectsToTopLeft leaves this much free at the left and top, size() adds it at the right
// and bottom.
constexpr double margin = 24;
constexpr int cornerRadius = 8;

QFont boxFont(const QString &family, int pixelSize, bool bold)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QFont nameFont(const QString &family)
{
    return boxFont(family, 12, true);
}

QFont dateFont(const QString &family)
{
    return boxFont(family, 10, false);
}

QString applicationFontFamily()
{
    return QGuiApplication::font().family();
}

// Lays the text out centred in lines of the width, at words and inside a word too wide for a
// line; answers the height. With a painter it draws the lines too, from top.
double layOutText(const QString &text, const QFont &font, double width, QPainter *painter = nullptr,
                  const QPointF &topLeft = {})
{
    if (text.isEmpty())
        return 0;
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // QTextLayout normally drops most of its layout data at endLayout; keeping it spares the draw
    // below from working it out again.
    layout.setCacheEnabled(true);
    double height = 0;
    layout.beginLayout();
    // createLine answers an invalid line once the text is used up, which ends the loop.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // Line positions are relative to the layout; topLeft is added only when drawing, so
        // measuring and drawing break and stack the lines alike.
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    if (painter)
        layout.draw(painter, topLeft);
    return height;
}

// The height a box's name or birth date takes at the box's text width. Kept per font family and
// text on the thread that lays charts out: a person's box is laid out again in the chart of every
// relative. Emptied when it grows large, so that it stays small whatever the tree.
double measuredTextHeight(const QString &text, const QString &family, bool birthDate)
{
    if (text.isEmpty())
        return 0;
    struct Heights {
        QString family;
        QHash<QString, double> names, birthDates;
    };
    // One cache per thread, so no lock is needed.
    thread_local Heights heights;
    constexpr qsizetype mostTexts = 100'000;
    // Must come before the reference below is taken, since it replaces both tables. The check
    // precedes the insert, so the two together hold at most 100,001 texts.
    if (heights.family != family || heights.names.size() + heights.birthDates.size() > mostTexts)
        heights = Heights{family, {}, {}};
    // Names and dates are kept apart because the same text has another height in the bold 12 pixel
    // font than in the plain 10 pixel one.
    QHash<QString, double> &known = birthDate ? heights.birthDates : heights.names;
    if (const auto found = known.constFind(text); found != known.cend())
        return *found;
    const double height = layOutText(text, birthDate ? dateFont(family) : nameFont(family),
                                     WebSiteExportPersonChart::textWidth);
    known.insert(text, height);
    return height;
}

// "r;g;b" with three numbers from 0 to 1; black otherwise.
QColor colorFromText(const QString &text)
{
    // "1; 0.5;0" gives full red, half green and no blue. A part above 1 or below 0 is clamped, and
    // a part that is no number counts as 0; "1;0.5" has two parts and gives black.
    const QStringList parts = text.split(u';');
    if (parts.size() != 3)
        return QColor(Qt::black);
    QColor color;
    color.setRgbF(float(std::clamp(parts.at(0).trimmed().toDouble(), 0.0, 1.0)),
                  float(std::clamp(parts.at(1).trimmed().toDouble(), 0.0, 1.0)),
                  float(std::clamp(parts.at(2).trimmed().toDouble(), 0.0, 1.0)), 1.0f);
    return color;
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// boxShadow leaves twice this as a border around the outline and blurs with half of it per pass.
constexpr int blurRadius = 6;

// One pass of a box blur over the alpha image, along rows (or columns), radius r.
void boxBlur(QImage &alpha, int r, bool vertical)
{
    const int length = vertical ? alpha.height() : alpha.width();
    const int lines = vertical ? alpha.width() : alpha.height();
    // sums[i] holds the sum of the first i pixels of the line, so a window's sum is one
    // subtraction whatever the radius. It is filled before the line is overwritten, which is why
    // the blur can work in place.
    std::vector<int> sums(size_t(length) + 1);
    for (int line = 0; line < lines; ++line) {
        const auto at = [&](int i) -> uchar & {
            return vertical ? alpha.scanLine(i)[line] : alpha.scanLine(line)[i];
        };
        sums[0] = 0;
        for (int i = 0; i < length; ++i)
            sums[size_t(i) + 1] = sums[size_t(i)] + at(i);
        for (int i = 0; i < length; ++i) {
            // The window is cut at the ends but still divided by its full width, so pixels beyond
            // the edge count as transparent. With r = 3 in an even area of 70, the first pixel
            // gets 4 × 70 / 7 = 40 and an inner one 7 × 70 / 7 = 70.
            const int from = std::max(0, i - r), to = std::min(length, i + r + 1);
            at(i) = uchar((sums[size_t(to)] - sums[size_t(from)]) / (2 * r + 1));
        }
    }
}

// The blurred shadow of a box outline of that size, in the colour: made once per size and colour
// on each drawing thread (the boxes of a chart come in few heights), then only laid down.
const QImage &boxShadow(const QSizeF &size, const QColor &color)
{
    thread_local QHash<QString, QImage> shadows;
    // The colour's rgba value includes its alpha, so the same box with another shadow strength
    // gets an entry of its own.
    const QString key = u"%1x%2 %3"_s.arg(size.width()).arg(size.height()).arg(color.rgba(), 0, 16);
    if (const auto found = shadows.constFind(key); found != shadows.cend())
        return *found;
    // Two passes of radius 3 spread the outline by at most 6 pixels; the 12 pixels of border keep
    // the blur from being cut off.
    const int margin = 2 * blurRadius;
    QImage alpha(int(std::ceil(size.width())) + 2 * margin, int(std::ceil(size.height())) + 2 * margin,
                 QImage::Format_Alpha8);
    alpha.fill(0);
    {
        // The inner block ends the painter before boxBlur works on the image's pixels directly.
        QPainter painter(&alpha);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Only the alpha matters in this mask; red, green and blue come in with the fill of the
        // final image.
        painter.setBrush(QColor(0, 0, 0, color.alpha()));
        painter.drawPath(
            BezierPathAdditions::pathWithRect(QRectF(QPointF(margin, margin), size), cornerRadius));
    }
    // Two box passes each way come close to a Gaussian of the blur radius.
    for (int pass = 0; pass < 2; ++pass) {
        boxBlur(alpha, blurRadius / 2, false);
        boxBlur(alpha, blurRadius / 2, true);
    }
    QImage shadow(alpha.size(), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(QColor(color.red(), color.green(), color.blue()));
    {
        QPainter painter(&shadow);
        // DestinationIn keeps the filled colour and multiplies it by the mask's alpha, which turns
        // the solid rectangle into the soft shadow.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.drawImage(0, 0, alpha);
    }
    // The reference points into the hash, and a later insert on this thread may move the entry, so
    // a caller has to use it before asking for another shadow.
    return *shadows.insert(key, shadow);
}

// The shadow of a box: the blurred outline, offset down and to the right.
void drawBoxShadow(QPainter &painter, const QRectF &rect, const QColor &color, double alpha, int offset)
{
    const QImage &shadow = boxShadow(rect.size(), withAlpha(color, alpha));
    // Takes off the image's own 12 pixel border, then adds the offset. For a box at x = 24 and an
    // offset of 3 the image goes to x = 15, and the outline in it starts at 27.
    painter.drawImage(QPointF(rect.x() - 2 * blurRadius + offset, rect.y() - 2 * blurRadius + offset),
                      shadow);
}

// The shadow of a line: the line offset and widened, faint.
void drawLineShadow(QPainter &painter, const QLineF &line, const QColor &color, double alpha, int offset)
{
    // Half the alpha passed in: 0.6 draws the three pixel wide line at 0.3.
    QPen pen(withAlpha(color, alpha / 2), 3);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.drawLine(line.translated(offset, offset));
}

QPointF middleOfRight(const QRectF &rect)
{
    return {rect.right(), rect.center().y()};
}
QPointF middleOfLeft(const QRectF &rect)
{
    return {rect.left(), rect.center().y()};
}

// Each link is stored with one of its two boxes, the one nearer to the start, so going through the
// boxes draws it once. Ancestors are joined right edge to left edge, children left edge to right
// edge, partners bottom to top with a dashed line.
void drawConnections(QPainter &painter, const WebSitePersonChartPicture &picture,
                     const WebSitePersonChartBoxPicture &box)
{
    QList<std::pair<QLineF, bool>> lines;
    for (int index : box.ancestors)
        lines.append(
            {QLineF(middleOfRight(box.rect), middleOfLeft(picture.boxes.at(size_t(index)).rect)), false});
    for (int index : box.children)
        lines.append(
            {QLineF(middleOfLeft(box.rect), middleOfRight(picture.boxes.at(size_t(index)).rect)), false});
    for (int index : box.partners) {
        const QRectF &partner = picture.boxes.at(size_t(index)).rect;
        lines.append({QLineF(QPointF(box.rect.center().x(), box.rect.bottom()),
                             QPointF(partner.center().x(), partner.top())),
                      true});
    }
    for (const auto &[line, dashed] : lines) {
        drawLineShadow(painter, line, picture.shadowColor, 0.6, picture.shadowOffset);
        QPen pen(picture.lineColor, 1);
        if (dashed)
            pen.setDashPattern({3, 3});
        painter.setPen(pen);
        painter.drawLine(line);
    }
}

void drawBox(QPainter &painter, const WebSitePersonChartPicture &picture,
             const WebSitePersonChartBoxPicture &box)
{
    // The lines come before the box so that they end under its edge. Linked boxes come later in
    // the list and are painted over them: the dashed line to a second partner therefore runs
    // behind the first partner's box.
    drawConnections(painter, picture, box);
    const QPainterPath outline = BezierPathAdditions::pathWithRect(box.rect, cornerRadius);
    drawBoxShadow(painter, box.rect, picture.shadowColor, 0.5, picture.shadowOffset);
    painter.setPen(Qt::NoPen);
    // A white ground under the gradient, because the gender colour keeps its alpha and the shadow
    // would show through a translucent one.
    painter.setBrush(Qt::white);
    painter.drawPath(outline);
    // The gradient's lower end is the gender colour at 80 percent: a channel of 1.0 becomes 0.8,
    // the alpha stays.
    const QColor to = QColor::fromRgbF(box.genderColor.redF() * 0.8f, box.genderColor.greenF() * 0.8f,
                                       box.genderColor.blueF() * 0.8f, box.genderColor.alphaF());
    QLinearGradient gradient(box.rect.topLeft(), box.rect.bottomLeft());
    gradient.setColorAt(0, box.genderColor);
    gradient.setColorAt(1, to);
    painter.setBrush(gradient);
    painter.drawPath(outline);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(Qt::black);
    // Without the margins the width is textWidth again, the width the texts were measured at, so
    // the lines break as they did then and fit the box's height.
    const QRectF text =
        box.rect.adjusted(WebSiteExportPersonChart::boxMargin, WebSiteExportPersonChart::boxMargin,
                          -WebSiteExportPersonChart::boxMargin, -WebSiteExportPersonChart::boxMargin);
    const double nameHeight =
        layOutText(box.name, nameFont(picture.fontFamily), text.width(), &painter, text.topLeft());
    layOutText(box.birthDate, dateFont(picture.fontFamily), text.width(), &painter,
               text.topLeft() + QPointF(0, nameHeight));
}

} // namespace

QImage WebSitePersonChartPicture::image() const
{
    // Qt's raster engine hands the spans of a large fill to its global thread pool and waits for
    // them, unless it draws on one of that pool's threads. With a picture drawn on each core at
    // once, that is nothing but hand-overs (about a hundred thread switches a chart), so the
    // picture is drawn whole on a pool thread when one is free, here otherwise.
    QThreadPool *pool = QThreadPool::globalInstance();
    // A pool thread that waited for another job of the same pool could block it, so it draws the
    // picture itself.
    if (pool->contains(QThread::currentThread()))
        return drawnImage();
    QImage drawn;
    QSemaphore done;
    // tryStart does not queue: it answers false when no thread is free, and the picture is then
    // drawn on the calling thread.
    if (!pool->tryStart([&] {
            drawn = drawnImage();
            done.release();
        }))
        return drawnImage();
    // The job writes to locals of this function by reference, so it must not return before the job
    // has released the semaphore.
    done.acquire();
    return drawn;
}

QImage WebSitePersonChartPicture::drawnImage() const
{
    // Rounded up, so that a chart of 248.5 pixels gets 249 and loses no part of its edge.
    const QSize pixels(int(std::ceil(size.width())), int(std::ceil(size.height())));
    if (pixels.width() <= 0 || pixels.height() <= 0)
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // In list order, the start box first; drawBox relies on this to paint boxes over the lines
    // that lead to them.
    for (const WebSitePersonChartBoxPicture &box : boxes)
        drawBox(painter, *this, box);
    painter.end();
    return image;
}

bool WebSitePersonChartPicture::write() const
{
    // One thread per picture: the pictures of a run are drawn on several threads at once.
    const QByteArray png = PngWriter::pngData(image(), 1);
    if (png.isEmpty())
        return false;
    QFile file(filePath);
    // Replaces a file of that name. A short write counts as a failure, and flush brings out errors
    // of data still in the buffer, such as a full disk.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(png) == png.size() &&
           file.flush();
}

// ---- the box ----

WebSiteExportPersonChartBox::WebSiteExportPersonChartBox(const Person *person,
                                                         WebSiteExportPersonChart *hostChart)
    : m_person(person), m_hostChart(hostChart)
{
    const QString family = applicationFontFamily();
    const double height =
        measuredTextHeight(nameText(), family, false) + measuredTextHeight(birthDateText(), family, true);
    const double grow = WebSiteExportPersonChart::boxMargin;
    // The text starts at (0, 0) and the box reaches out around it by the margin. The start box
    // stays there until the final shift and the others are placed from it, so for them only the
    // size counts.
    m_rect = QRectF(-grow, -grow, WebSiteExportPersonChart::textWidth + 2 * grow, height + 2 * grow);
}

QString WebSiteExportPersonChartBox::nameText() const
{
    return m_person ? m_person->fullName() : QString();
}

QString WebSiteExportPersonChartBox::birthDateText() const
{
    // A withheld person keeps the name but loses the date, and since the constructor measures this
    // text too, the box gets lower as well.
    if (!m_person || PrivacyFilter(m_hostChart->hidesLivingPersonDetails()).isPersonWithheld(m_person))
        return {};
    return m_person->birthDate().value_or(QString());
}

// Level 2 adds the parents and has each of them add its own at level 1; level 0 ends the
// recursion. Nothing is merged: a person reached by two ways gets two boxes.
void WebSiteExportPersonChartBox::generateAncestorsToLevel(int level)
{
    if (level <= 0 || !m_person)
        return;
    for (const Family *family : m_person->familiesWithPersonAsChild())
        for (const Person *parent : {family->man(), family->woman()}) {
            if (!parent)
                continue;
            WebSiteExportPersonChartBox *box = m_hostChart->addBox(parent);
            m_ancestorBoxes.push_back(box);
            box->generateAncestorsToLevel(level - 1);
        }
}

// The height of the ancestor tree at this box's right, this box included. Two parents of 40
// without ancestors need 40 + 24 + 40 = 104; without parents the box's own height counts.
int WebSiteExportPersonChartBox::requiredHeightToRight() const
{
    int sum = 0;
    for (size_t i = 0; i < m_ancestorBoxes.size(); ++i)
        sum += m_ancestorBoxes[i]->requiredHeightToRight() + (i ? int(rowGap) : 0);
    return std::max(sum, int(m_rect.height()));
}

// Not recursive like the side to the right, because child boxes are given no relatives of their
// own.
int WebSiteExportPersonChartBox::requiredHeightToLeft() const
{
    double sum = 0;
    for (size_t i = 0; i < m_childBoxes.size(); ++i)
        sum += m_childBoxes[i]->rect().height() + (i ? rowGap : 0);
    return std::max(int(sum), int(m_rect.height()));
}

int WebSiteExportPersonChartBox::requiredHeightToRightAndLeft() const
{
    return std::max(requiredHeightToRight(), requiredHeightToLeft());
}

// This box must have its final place first. Each parent gets a slot as high as its own tree and
// sits in the middle of it: for two parents of 40 the slots start at -52 and +12 from the centre,
// so the parents' middles lie 32 above and 32 below it.
void WebSiteExportPersonChartBox::alignAncestorBoxes()
{
    const double center = centerY();
    int slot = -(requiredHeightToRight() / 2);
    for (WebSiteExportPersonChartBox *ancestor : m_ancestorBoxes) {
        const int height = ancestor->requiredHeightToRight();
        QRectF rect = ancestor->rect();
        rect.moveTo(m_rect.x() + m_rect.width() + 50, center - rect.height() / 2 + slot + height / 2);
        ancestor->setRect(rect);
        slot += height + int(rowGap);
    }
    // Goes one generation further only once this one is placed, since the next is positioned from
    // these rects.
    for (WebSiteExportPersonChartBox *ancestor : m_ancestorBoxes)
        ancestor->alignAncestorBoxes();
}

void WebSiteExportPersonChartBox::alignChildBoxes()
{
    // The column starts half its height above this box's centre: three children of 40 need 168 and
    // start 84 above. Truncating keeps the rows on whole pixels.
    double y = std::trunc(centerY() - requiredHeightToLeft() / 2);
    for (WebSiteExportPersonChartBox *child : m_childBoxes) {
        QRectF rect = child->rect();
        rect.moveTo(m_rect.x() - rect.width() - 40, y);
        child->setRect(rect);
        y = std::trunc(y + rect.height() + rowGap);
    }
}

void WebSiteExportPersonChartBox::alignPartnerBoxes()
{
    const double center = centerY();
    // Starts at the lower end of the start person's ancestor tree, so the ancestor boxes of the
    // partners come below it. If that tree and the first partner's both need 104, the first slot
    // is 52 and the second 52 + 104 + 24 = 180.
    int slot = requiredHeightToRight() / 2;
    for (WebSiteExportPersonChartBox *partner : m_partnerBoxes) {
        const int height = partner->requiredHeightToRightAndLeft();
        QRectF rect = partner->rect();
        rect.moveTo(m_rect.x(), center + slot + height / 2);
        partner->setRect(rect);
        slot += height + int(rowGap);
        // Only after setRect: both calls place their boxes from the partner's new rect.
        partner->alignAncestorBoxes();
        partner->alignChildBoxes();
    }
}

// ---- the chart ----

WebSiteExportPersonChart::WebSiteExportPersonChart(const Person *person, const QVariantMap &properties)
    : m_person(person), m_properties(properties)
{
    // Has to run before the first addBox, because a box asks the chart's privacy switch while it
    // measures its birth date.
    generateProperties();
    m_startBox = addBox(person);
    m_startBox->generateAncestorsToLevel(ancestorLevels);
    m_startBox->alignAncestorBoxes();
    // The partners' whole trees must exist before alignPartnerBoxes, which reserves room by their
    // heights.
    generatePartnerBoxesForBox(m_startBox);
    m_startBox->alignPartnerBoxes();
    // Comes last, as it shifts what the steps before have placed relative to the start box.
    moveAllObjectsToTopLeft();
}

WebSiteExportPersonChart::~WebSiteExportPersonChart() = default;

void WebSiteExportPersonChart::generateProperties()
{
    // A missing colour reads as empty text and so becomes black.
    m_lineColor = colorFromText(m_properties.value(u"lineColor"_s).toString());
    m_shadowColor = colorFromText(m_properties.value(u"shadowColor"_s).toString());
    // The default of 3 applies only to a missing entry; a given 0 stays 0.
    m_shadowOffset =
        m_properties.contains(u"shadowOffset"_s) ? m_properties.value(u"shadowOffset"_s).toInt() : 3;
    m_hideLiving = m_properties.value(WebSiteExport::hideLivingPersonDetailsKey()).toBool();
}

WebSiteExportPersonChartBox *WebSiteExportPersonChart::addBox(const Person *person)
{
    // The chart owns the boxes through unique_ptr, so the plain pointers between boxes stay valid
    // when the vector grows.
    m_boxes.push_back(std::make_unique<WebSiteExportPersonChartBox>(person, this));
    return m_boxes.back().get();
}

void WebSiteExportPersonChart::generatePartnerBoxesForBox(WebSiteExportPersonChartBox *box)
{
    if (!box->person())
        return;
    for (const Family *family : box->person()->familiesWithPersonAsParent()) {
        const Person *partner = family->partnerForPerson(box->person());
        if (!partner)
            continue;
        // One box per family: a partner of two families with this person appears twice, each time
        // with the children of that family.
        WebSiteExportPersonChartBox *partnerBox = addBox(partner);
        box->addPartnerBox(partnerBox);
        partnerBox->generateAncestorsToLevel(ancestorLevels);
        // The children hang on the partner's box rather than on the start person's, which keeps
        // the children of several families apart.
        generateChildBoxesForBox(partnerBox, family);
    }
}

void WebSiteExportPersonChart::generateChildBoxesForBox(WebSiteExportPersonChartBox *box,
                                                        const Family *family)
{
    // A list of its own, so sorting by birth date leaves the family's order alone.
    QList<ChildRelation *> relations = family->childRelations();
    ReportData::sortByDate(relations,
                           [](const ChildRelation *relation) { return relation->childBirthDateAsDate(); });
    for (const ChildRelation *relation : relations)
        if (const Person *child = relation->child())
            box->addChildBox(addBox(child));
}

void WebSiteExportPersonChart::moveAllObjectsToTopLeft()
{
    QRectF united;
    // Starts null and takes over the first rect, so that the origin does not count as part of the
    // chart. A leftmost edge at -164 gives a shift of 188 and ends at 24.
    for (const auto &box : m_boxes)
        united = united.isNull() ? box->rect() : united.united(box->rect());
    const QPointF by(margin - united.x(), margin - united.y());
    for (const auto &box : m_boxes)
        box->setRect(box->rect().translated(by));
}

QSizeF WebSiteExportPersonChart::size() const
{
    // Here the origin does belong to it, so the free strip at the left and top is included. Boxes
    // that reach to x = 224 give a width of 224 + 24 = 248.
    QRectF united(0, 0, 10, 10);
    for (const auto &box : m_boxes)
        united = united.united(box->rect());
    return {united.width() + margin, united.height() + margin};
}

WebSitePersonChartPicture WebSiteExportPersonChart::picture() const
{
    WebSitePersonChartPicture picture;
    picture.size = size();
    picture.lineColor = m_lineColor;
    picture.shadowColor = m_shadowColor;
    picture.shadowOffset = m_shadowOffset;
    // Read here and carried along, so that the painting code needs no application font.
    picture.fontFamily = applicationFontFamily();
    // Pointers become positions in picture.boxes, which is filled in the order of m_boxes below;
    // both must keep the same order.
    std::unordered_map<const WebSiteExportPersonChartBox *, int> indices;
    for (size_t i = 0; i < m_boxes.size(); ++i)
        indices.emplace(m_boxes[i].get(), int(i));
    const auto indicesOf = [&indices](const std::vector<WebSiteExportPersonChartBox *> &boxes) {
        std::vector<int> found;
        found.reserve(boxes.size());
        for (const WebSiteExportPersonChartBox *box : boxes)
            found.push_back(indices.at(box));
        return found;
    };
    picture.boxes.reserve(m_boxes.size());
    // A box without a person is light grey.
    for (const auto &box : m_boxes)
        picture.boxes.push_back({box->rect(), box->nameText(), box->birthDateText(),
                                 box->person() ? box->person()->genderColor() : QColor(Qt::lightGray),
                                 indicesOf(box->ancestorBoxes()), indicesOf(box->childBoxes()),
                                 indicesOf(box->partnerBoxes())});
    return picture;
}

// Draws and writes before it returns. The answer is the path relative to the site root, or an
// empty one when the file could not be written.
QString WebSiteExportPersonChart::saveImageWithFileName(const QString &fileName,
                                                        const WebSiteExport &webSiteExport) const
{
    const QString relative = u"images/"_s + fileName;
    WebSitePersonChartPicture drawn = picture();
    drawn.filePath = webSiteExport.completePathForLocalWebSitePath(relative);
    return drawn.write() ? relative : QString();
}

QString WebSiteExportPersonChart::imageMapContentWithWebSiteExport(const WebSiteExport &webSiteExport) const
{
    QString areas;
    for (const auto &box : m_boxes) {
        const QRectF &rect = box->rect();
        // Escaped, because the name goes into quoted attributes. It is joined on with + below
        // rather than through arg, so a "%1" in a name stays as it is.
        const QString name = WebSiteExport::attributeText(box->nameText());
        const QString page = webSiteExport.pathToPageForPerson(box->person());
        // The picture is drawn at one pixel per unit, so the rects serve as coordinates once cut
        // to whole numbers: a box at 24, 24 of 150 × 40.5 gives 24,24,174,64.
        areas += u"<area shape=\"rect\" coords=\"%1,%2,%3,%4\""_s.arg(int(rect.x()))
                     .arg(int(rect.y()))
                     .arg(int(rect.x() + rect.width()))
                     .arg(int(rect.y() + rect.height()));
        // A person without a page of the site gets an area without a link.
        areas += page.isEmpty() ? u" nohref"_s : u" href=\"../"_s + page + u'"';
        areas += u" alt=\""_s + name + u"\" title=\""_s + name + u"\">\r"_s;
    }
    return areas;
}
