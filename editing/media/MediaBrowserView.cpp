/*
 * Builds the grid of media tiles, lays it out, follows the mouse over it and paints it. A rebuild
 * turns the document's media links into tiles, queues them for the loader, lays them out and
 * starts loading. A layout also follows each resize of the superview and ends by refreshing the
 * hover. The tiles are owned by m_items, while m_itemsToCache and m_hoveredItem are bare pointers
 * to them. The pane may be null: a rebuild then makes no tiles, and painting uses background type
 * 0.
 */
#include "editing/media/MediaBrowserView.h"

#include "app/panes/TopLevelPaneListOutlineView.h"
#include "drawing/BezierPathAdditions.h"
#include "drawing/GraphicsUtilities.h"
#include "editing/media/MediaBrowserItem.h"
#include "editing/media/MediaBrowserPane.h"
#include "editing/media/MediaEditing.h"
#include "model/Event.h"
#include "model/Fact.h"
#include "model/Family.h"
#include "model/MediaAudio.h"
#include "model/MediaPicture.h"
#include "model/MediaRelation.h"
#include "model/MediaVideo.h"
#include "model/Person.h"
#include "model/Source.h"
#include "platform/images/Images.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

// Runs at each rebuild, so a view that got another parent follows it from the next rebuild on. The
// filter comes off the old superview first, otherwise its resizes would still be delivered here.
// m_watchedSuperview turns null by itself when that widget is destroyed.
void MediaBrowserView::watchSuperview()
{
    QWidget *superview = parentWidget();
    if (superview == m_watchedSuperview)
        return;
    if (m_watchedSuperview)
        m_watchedSuperview->removeEventFilter(this);
    m_watchedSuperview = superview;
    if (superview)
        superview->installEventFilter(this);
}

bool MediaBrowserView::eventFilter(QObject *watched, QEvent *event)
{
    // The clip view changed its size: the grid is laid out again.
    if (watched == m_watchedSuperview && event->type() == QEvent::Resize)
        rearrangeAndSetViewSize();
    return QWidget::eventFilter(watched, event);
}

// A scroll area scrolls by moving its widget, so scrolling arrives here. A start is needed only
// when tiles still wait while the loader stands still, as after its budget was spent; a running
// loader reads the visible area afresh at each tick.
void MediaBrowserView::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // Scrolled: the tiles now in view load next.
    if (!m_itemsToCache.empty() && !isCaching() && m_mediaBrowserPane)
        startCaching();
}

// The result is in the view's own coordinates. Scrolled 480 pixels to the right under a superview
// 1000 wide, the view sits at x = -480 and the area runs from 480 to 1480. Without a superview the
// whole view counts as visible.
QRectF MediaBrowserView::visibleArea() const
{
    const QWidget *superview = parentWidget();
    if (!superview)
        return QRectF(rect());
    return QRectF(QPointF(mapFrom(superview, QPoint(0, 0))), QSizeF(superview->size()));
}

// Building and laying out.

void MediaBrowserView::rebuild()
{
    watchSuperview();
    removeCursorRects();
    stopCaching();
    // The hovered tile and the queue must be let go together with m_items: the layout at the end
    // of this method reads m_hoveredItem and would otherwise repaint a destroyed tile.
    m_hoveredItem = nullptr;
    m_itemsToCache.clear();
    m_items.clear();
    // Decodings of the old tiles may still be running. Their results carry the old number, and
    // takeDecodedResults() drops them by it without counting them, which is why m_inFlight can
    // start again at zero.
    ++m_generation;
    m_inFlight = 0;
    m_longestTick = 0;
    MediaBrowserPane *pane = m_mediaBrowserPane;
    ObjectContext *context = pane ? pane->managedObjectContext() : nullptr;
    if (context) {
        const auto on = [pane](const char *key) {
            return pane->valueForKey(QString::fromLatin1(key)).toBool();
        };
        const bool persons = on("showPersons"), families = on("showFamilies"), events = on("showEvents"),
                   sources = on("showSources"), pictures = on("showPictures"), videos = on("showVideo"),
                   sounds = on("showAudio");
        // A failed fetch is treated like a document without media: no tiles, and the empty text is
        // drawn.
        const Result<QList<ManagedObject *>> relations =
            context->executeFetchRequest(FetchRequest(u"MediaRelation"_s));
        for (ManagedObject *object : relations ? *relations : QList<ManagedObject *>()) {
            auto *relation = dynamic_cast<MediaRelation *>(object);
            if (!relation || relation->isDeleted())
                continue;
            const MediaContainer *owner = relation->mediaContainer();
            // Events and facts share one switch. An owner of another class, or no owner at all,
            // passes no test, so its link gets no tile.
            const bool passes =
                (dynamic_cast<const Person *>(owner) && persons) ||
                (dynamic_cast<const Family *>(owner) && families) ||
                ((dynamic_cast<const Event *>(owner) || dynamic_cast<const Fact *>(owner)) && events) ||
                (dynamic_cast<const Source *>(owner) && sources);
            if (!passes)
                continue;
            const BaseMedia *media = relation->baseMedia();
            // Stays null when the medium's kind is switched off or is none of the three below; the
            // link is then skipped.
            std::unique_ptr<MediaBrowserItem> item;
            if (dynamic_cast<const MediaPicture *>(media) && pictures)
                item = std::make_unique<MediaBrowserItemPicture>(relation, pane);
            else if (dynamic_cast<const MediaVideo *>(media) && videos)
                item = std::make_unique<MediaBrowserItemVideo>(relation, pane);
            else if (dynamic_cast<const MediaAudio *>(media) && sounds)
                item = std::make_unique<MediaBrowserItemAudio>(relation, pane);
            if (!item)
                continue;
            // The queue keeps the tile's address, which does not change when the unique_ptr moves
            // into m_items or when the sort reorders it.
            m_itemsToCache.push_back(item.get());
            m_items.push_back(std::move(item));
        }
        // Tiles without a sort value go last, in document order.
        const int sorting = pane->valueForKey(u"sorting"_s).toInt();
        // Two tiles without a value compare as equal, and the stable sort keeps equal tiles in the
        // order fetched. Dates 1950, none, 1920 become 1920, 1950, none. A setting other than 1 or
        // 2 sorts nothing.
        if (sorting == 1) {
            std::stable_sort(m_items.begin(), m_items.end(), [](const auto &a, const auto &b) {
                const std::optional<QDateTime> x = a->dateForSorting(), y = b->dateForSorting();
                return x && (!y || *x < *y);
            });
        } else if (sorting == 2) {
            std::stable_sort(m_items.begin(), m_items.end(), [](const auto &a, const auto &b) {
                const std::optional<QString> x = a->stringForSorting(), y = b->stringForSorting();
                return x && (!y || QString::compare(*x, *y, Qt::CaseSensitive) < 0);
            });
        }
    }
    rearrangeAndSetViewSize();
    startCaching();
}

// As many rows as fit the height, at least one, then enough columns for all tiles. With a
// superview of 1000 by 700 and 20 tiles: 2 rows, max(10, 4) = 10 columns and a gap of (700 - 480)
// / 3 = 73, so the rows start at y = 93 and 406 and the view is 2400 wide. Tiles fill a row across
// the full width before the next begins, so tile 10 opens the second row.
void MediaBrowserView::rearrangeAndSetViewSize()
{
    const QWidget *superview = parentWidget();
    const double W = superview ? superview->width() : width();
    const double H = superview ? superview->height() : height();
    const int N = int(m_items.size());
    const int rows = std::max(1, int(std::floor(H / cellSize)));
    const int columns = std::max(int(std::ceil(double(N) / rows)), int(std::floor(W / cellSize)));
    const int gap = int((H - rows * cellSize) / (rows + 1));
    for (int i = 0; i < N; ++i) {
        const int column = columns > 0 ? i % columns : 0;
        const int row = columns > 0 ? i / columns : 0;
        m_items[size_t(i)]->setFrame(QRectF(column * cellSize + 20, gap + row * (cellSize + gap) + 20,
                                            MediaBrowserItem::tileSize, MediaBrowserItem::tileSize));
    }
    // The height always equals the superview's, so the grid overflows only sideways; the width
    // never falls below the superview's, so the background fills it.
    const QSize size(std::max(columns * cellSize, int(W)), int(H));
    if (size != this->size())
        resize(size);
    // Frames can change while the size stays the same, for example after a rebuild with other
    // tiles, and then no resize would cause a repaint.
    update();
    resetCursorRects();
}

// Hovering and clicking.

void MediaBrowserView::resetCursorRects()
{
    MediaBrowserItem *was = m_hoveredItem;
    removeCursorRects();
    // Tags count from 1 in tile order; -1 marks a tile that is not tracked.
    int tag = 1;
    for (const auto &item : m_items)
        item->setTrackingRectTag(tag++);
    MediaBrowserItem *now = nullptr;
    // Tiles can move under a pointer that stands still, and no mouse move reports that, so the
    // cursor's position is asked for directly.
    if (underMouse()) {
        const QPointF mouse = mapFromGlobal(QCursor::pos());
        for (const auto &item : m_items)
            if (item->checkPointInFrame(mouse))
                now = item.get();
    }
    m_hoveredItem = now;
    if (now != was) {
        redisplayItem(now);
        redisplayItem(was);
    }
}

// Until resetCursorRects() numbers the tiles again, mouseMoveEvent() finds none of them.
void MediaBrowserView::removeCursorRects()
{
    for (const auto &item : m_items)
        if (item->trackingRectTag() != -1)
            item->setTrackingRectTag(-1);
}

// Both tiles are repainted, the old one to lose its glow and the new one to gain it. Either may be
// null.
void MediaBrowserView::setHoveredItem(MediaBrowserItem *item)
{
    if (item == m_hoveredItem)
        return;
    MediaBrowserItem *was = m_hoveredItem;
    m_hoveredItem = item;
    redisplayItem(was);
    redisplayItem(item);
}

void MediaBrowserView::mouseMoveEvent(QMouseEvent *event)
{
    // The search runs to the end, so where frames overlap the last tile wins, which is also the
    // one painted on top.
    MediaBrowserItem *found = nullptr;
    for (const auto &item : m_items)
        if (item->trackingRectTag() != -1 && item->checkPointInFrame(event->position()))
            found = item.get();
    setHoveredItem(found);
    QWidget::mouseMoveEvent(event);
}

void MediaBrowserView::leaveEvent(QEvent *event)
{
    setHoveredItem(nullptr);
    QWidget::leaveEvent(event);
}

void MediaBrowserView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The tile under the pointer, also when no move came before the click.
    MediaBrowserItem *clicked = nullptr;
    for (const auto &item : m_items)
        if (item->checkPointInFrame(event->position()))
            clicked = item.get();
    setHoveredItem(clicked);
    // This has to stay the last step: with the pane replaced, neither the view nor its tiles
    // should be used afterwards.
    if (clicked)
        clicked->itemClicked(); // may replace this pane in the path
}

// Tilt and glow can reach past the frame, so 24 more pixels are repainted on each side: a frame
// starting at (20, 93) is repainted from (-4, 69).
void MediaBrowserView::redisplayItem(const MediaBrowserItem *item)
{
    if (item)
        update(item->frame().adjusted(-24, -24, 24, 24).toAlignedRect());
}

// With the pane forgotten, neither scrolling nor a poster frame that arrives late starts the
// loader again. The tiles and the queue are kept.
void MediaBrowserView::willBeRemovedFromWindow()
{
    m_mediaBrowserPane = nullptr;
    stopCaching();
    removeCursorRects();
    m_hoveredItem = nullptr;
}

// Drawing.

void MediaBrowserView::drawBackground(QPainter &painter, const QRectF &dirty)
{
    const int type = m_mediaBrowserPane ? m_mediaBrowserPane->valueForKey(u"backgroundType"_s).toInt() : 0;
    switch (type) {
    case 0: {
        const QImage tile = Images::imageNamed(u"MediaBrowserBackground.jpg"_s);
        if (tile.isNull() || tile.width() <= 0 || tile.height() <= 0)
            break;
        // Copies are counted from the view's corner, not from the dirty area, so the pattern joins
        // up between partial repaints and scrolls with the tiles.
        for (int x = 0; x < width(); x += tile.width())
            for (int y = 0; y < height(); y += tile.height()) {
                const QRect copy(x, y, tile.width(), tile.height());
                if (copy.intersects(dirty.toAlignedRect()))
                    painter.drawImage(copy.topLeft(), tile);
            }
        break;
    }
    case 1:
        painter.fillRect(dirty, Qt::white);
        break;
    case 2:
        painter.fillRect(dirty, Qt::gray);
        break;
    case 3:
        painter.fillRect(dirty, TopLevelPaneListOutlineView::functionsListBackgroundColor());
        break;
    default:
        break;
    }
}

// The text is measured in a rectangle 10000 high so that wrapping alone decides its height. A view
// 500 wide gives lines of 400; at 110 or less the width is held at 10.
void MediaBrowserView::drawEmptyInformation(QPainter &painter)
{
    painter.save();
    QFont font = this->font();
    font.setBold(true);
    font.setPixelSize(16);
    painter.setFont(font);
    const QString text = MediaEditing::string("_MediaBrowser_EmptyInformativeString");
    const double textWidth = std::max(10, width() - 100);
    const QRectF measured =
        painter.boundingRect(QRectF(0, 0, textWidth, 10000), Qt::AlignHCenter | Qt::TextWordWrap, text);
    const QRectF textRect = GraphicsUtilities::fittedRectInBounds(QRectF(50, 0, textWidth, height()),
                                                                  QSizeF(textWidth, measured.height()));
    const QPainterPath box = BezierPathAdditions::pathWithRect(textRect.adjusted(-15, -15, 15, 15), 20);
    BezierPathAdditions::fillPath(painter, box, QColor(255, 255, 255, 77),
                                  QColor::fromRgbF(0.75f, 0.75f, 0.75f, 0.3f));
    // The pale copy, shifted by 2 pixels, goes first so that the black text lies over it.
    painter.setPen(QColor(255, 255, 255, 128));
    painter.drawText(textRect.translated(2, 2), Qt::AlignHCenter | Qt::TextWordWrap, text);
    painter.setPen(Qt::black);
    painter.drawText(textRect, Qt::AlignHCenter | Qt::TextWordWrap, text);
    painter.restore();
}

// The constructor sets WA_OpaquePaintEvent, so Qt erases nothing beforehand. The window colour
// must cover the dirty area first, or old pixels would remain where the background draws nothing,
// as when its picture is missing.
void MediaBrowserView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRectF dirty = event->rect();
    painter.setClipRect(dirty);
    painter.fillRect(dirty, palette().color(QPalette::Window));
    drawBackground(painter, dirty);
    // The gradient spans the full height rather than the dirty area, so that partial repaints
    // match their surroundings.
    QLinearGradient shade(0, 0, 0, height());
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, 128));
    painter.fillRect(dirty, shade);
    QLinearGradient top(0, 0, 0, 24);
    top.setColorAt(0, QColor(0, 0, 0, 153));
    top.setColorAt(1, QColor(0, 0, 0, 0));
    painter.fillRect(QRectF(0, 0, width(), 24).intersected(dirty), top);
    for (const auto &item : m_items)
        item->drawWithClipRectHoveredSelected(painter, dirty, item.get() == m_hoveredItem, false);
    if (m_items.empty())
        drawEmptyInformation(painter);
}
