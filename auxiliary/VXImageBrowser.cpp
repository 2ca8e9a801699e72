/*
 * Draws a grid of titled pictures supplied by a data source and handles selection, keys, menus and
 * drag and drop on it. The view's height follows from its width and the item count, so it is meant
 * to scroll inside an outer area. Painting asks imageAtIndex for each picture; a missing one is
 * queued for a loader thread, whose result comes back through loaded and triggers a repaint. The
 * load queue, visible range and thumbnail size are shared with that thread under m_loadMutex,
 * while the cache, the IDs being loaded and the selection belong to the GUI thread.
 */
#include "auxiliary/VXImageBrowser.h"

#include "platform/foundation/PropertyList.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDebug>
#include <QDrag>
#include <QImageReader>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

namespace {

constexpr double titleHeight = 20;
// The margin on each side of a picture. setItemWidth and setImageWidth use twice this value, 12,
// as the difference between the two widths.
constexpr double imageInset = 6;
constexpr int dragThreshold = 5;
constexpr const char *sourceProperty = "VXImageBrowserSource";

// Sorts and drops duplicates, so {5, 2, 5, 3} becomes {2, 3, 5}. The sort comes first because
// std::unique removes only equal neighbours.
QList<int> normalized(QList<int> indexes)
{
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    return indexes;
}

// Both ends are included and may come in either order: range(5, 2) gives 2, 3, 4, 5. It is never
// empty.
QList<int> range(int from, int to)
{
    QList<int> indexes;
    for (int i = std::min(from, to); i <= std::max(from, to); ++i)
        indexes.append(i);
    return indexes;
}

QByteArray archiveIndexes(const QList<int> &indexes)
{
    QVariantList list;
    for (int index : indexes)
        list.append(index);
    return PropertyList::toData(list);
}

// Unreadable data gives an empty list, which dropEvent treats as a refused drop.
QList<int> unarchiveIndexes(const QByteArray &data)
{
    QList<int> indexes;
    const Result<QVariant> read = PropertyList::fromData(data);
    if (read)
        for (const QVariant &value : read->toList())
            indexes.append(value.toInt());
    return normalized(indexes);
}

// A rounded rectangle whose corners are cubic curves with both control points at the corner.
QPainterPath roundedRect(const QRectF &rect, double radius)
{
    // Limits the radius to half of the shorter side, so the curves of two corners cannot overlap.
    // A 40 by 16 rectangle asked for radius 10 gets 8.
    radius = std::min({radius, rect.width() / 2, rect.height() / 2});
    QPainterPath path;
    path.moveTo(rect.left() + radius, rect.top());
    path.lineTo(rect.right() - radius, rect.top());
    path.cubicTo(rect.topRight(), rect.topRight(), QPointF(rect.right(), rect.top() + radius));
    path.lineTo(rect.right(), rect.bottom() - radius);
    path.cubicTo(rect.bottomRight(), rect.bottomRight(), QPointF(rect.right() - radius, rect.bottom()));
    path.lineTo(rect.left() + radius, rect.bottom());
    path.cubicTo(rect.bottomLeft(), rect.bottomLeft(), QPointF(rect.left(), rect.bottom() - radius));
    path.lineTo(rect.left(), rect.top() + radius);
    path.cubicTo(rect.topLeft(), rect.topLeft(), QPointF(rect.left() + radius, rect.top()));
    path.closeSubpath();
    return path;
}

} // namespace

QString VXImageBrowser::internalDragType()
{
    return QStringLiteral("ImageBrowserInternalDragDropType");
}

VXImageBrowser::VXImageBrowser(QWidget *parent) : QWidget(parent)
{
    m_selectionColor = palette().color(QPalette::Highlight);
    m_selectionBorderColor = QColor::fromRgbF(
        m_selectionColor.redF() * 0.85f, m_selectionColor.greenF() * 0.85f, m_selectionColor.blueF() * 0.85f);
    m_titleFont = font();
    m_titleFont.setPixelSize(12);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // Qt does not clear the background for an opaque widget, so paintEvent has to fill the exposed
    // area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The drag is started through a replaceable callable, which takes over the mime data. Here
    // QDrag becomes its owner, and exec returns only when the drag has ended.
    m_dragStarter = [this](QMimeData *data, const QImage &image, QPoint hotSpot) {
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        drag->setPixmap(QPixmap::fromImage(image));
        drag->setHotSpot(hotSpot);
        drag->exec(Qt::MoveAction | Qt::CopyAction);
    };
    // The destructor must join this thread, since destroying a running std::thread ends the
    // program.
    m_loader = std::thread([this] { loaderLoop(); });
}

VXImageBrowser::~VXImageBrowser()
{
    {
        // The flag is set under the lock, so the loader cannot miss it between testing its
        // condition and going to sleep.
        std::lock_guard lock(m_loadMutex);
        m_stopLoader = true;
        m_loadQueue.clear();
    }
    m_loadCondition.notify_all();
    // Waits for a picture being read at this moment, because the loader still uses the members
    // afterwards.
    m_loader.join();
}

QSize VXImageBrowser::sizeHint() const
{
    return {int(std::ceil(m_itemWidth * 3)), int(std::ceil(rowHeight() * std::max(1, m_numberOfRows)))};
}

// ---- Geometry ----

void VXImageBrowser::updateGeometryForWidth(int width)
{
    m_numberOfColumns = std::max(1, int(std::floor(width / m_itemWidth)));
    m_numberOfRows = (m_numberOfItems + m_numberOfColumns - 1) / m_numberOfColumns;
    // A single column has no gap to divide the rest over, and a single row stays packed to the
    // left.
    m_interItemSpacing = (m_numberOfColumns == 1 || m_numberOfRows <= 1)
                             ? 0
                             : (width - m_numberOfColumns * m_itemWidth) / (m_numberOfColumns - 1);
    {
        // The loader thread reads the thumbnail size, so it is changed under the lock.
        std::lock_guard lock(m_loadMutex);
        m_thumbnailSize = int(std::ceil(m_imageWidth));
    }
    const int height = int(std::ceil(rowHeight() * m_numberOfRows));
    // Setting the height can cause another resizeEvent, which leads back here; an unchanged height
    // is therefore left alone.
    if (minimumHeight() != height || maximumHeight() != height)
        setFixedHeight(height);
}

void VXImageBrowser::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateGeometryForWidth(width());
}

void VXImageBrowser::setItemWidth(double itemWidth)
{
    m_itemWidth = itemWidth;
    m_imageWidth = itemWidth - 12;
    updateGeometryForWidth(width());
    update();
}

void VXImageBrowser::setImageWidth(double imageWidth)
{
    setItemWidth(imageWidth + 12);
}

// Index 7 with 3 columns, an item width of 100 and a gap of 25 lies in row 2, column 1, so at x
// 125 and y twice the row height.
QRectF VXImageBrowser::rectOfItemAtIndex(int index) const
{
    const int row = index / m_numberOfColumns;
    const int column = index % m_numberOfColumns;
    return {column * (m_itemWidth + m_interItemSpacing), row * rowHeight(), m_itemWidth, rowHeight()};
}

// The gap to the right of an item counts as part of it: with a pitch of 125, x 110 is still column
// 0. Points beyond the last column or after the last item give -1.
int VXImageBrowser::indexOfItemAtPoint(QPointF point) const
{
    if (point.x() < 0 || point.y() < 0)
        return -1;
    const int column = int(std::floor(point.x() / (m_itemWidth + m_interItemSpacing)));
    const int row = int(std::floor(point.y() / rowHeight()));
    if (column >= m_numberOfColumns)
        return -1;
    const int index = row * m_numberOfColumns + column;
    return index < m_numberOfItems ? index : -1;
}

// Takes the count from the data source, with a negative one read as 0. Cached pictures and the
// selection stay as they are; flushCache and clearSelection deal with those.
void VXImageBrowser::reloadData()
{
    m_numberOfItems = m_dataSource.numberOfItems ? std::max(0, m_dataSource.numberOfItems()) : 0;
    updateGeometryForWidth(width());
    update();
}

// ---- Appearance ----

void VXImageBrowser::setSelectionIncludesTitle(bool on)
{
    m_selectionIncludesTitle = on;
    update();
}

void VXImageBrowser::setSelectionColor(const QColor &color)
{
    m_selectionColor = color;
    update();
}

void VXImageBrowser::setSelectionBorderColor(const QColor &color)
{
    m_selectionBorderColor = color;
    update();
}

void VXImageBrowser::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

void VXImageBrowser::setSelectionBorderThickness(double thickness)
{
    m_selectionBorderThickness = thickness;
    update();
}

void VXImageBrowser::setTitleFont(const QFont &font)
{
    m_titleFont = font;
    update();
}

// ---- Selection ----

void VXImageBrowser::changeSelection(QList<int> indexes)
{
    indexes = normalized(std::move(indexes));
    if (indexes == m_selectedIndexes)
        return;
    m_selectedIndexes = indexes;
    update();
    Q_EMIT selectedIndexesChanged(m_selectedIndexes);
}

void VXImageBrowser::setSelectedIndexes(const QList<int> &indexes)
{
    changeSelection(indexes);
}

void VXImageBrowser::clearSelection()
{
    changeSelection({});
}

// Keeps the selection on the same items after some were inserted or removed; the given index moves
// too. {2, 5, 7} with index 5 and delta -1 becomes {2, 4, 6}. Indexes that would fall below 0 are
// dropped.
void VXImageBrowser::shiftSelectedIndexesHigherThan(int index, int delta)
{
    QList<int> shifted;
    for (int selected : m_selectedIndexes) {
        const int moved = selected >= index ? selected + delta : selected;
        if (moved >= 0)
            shifted.append(moved);
    }
    changeSelection(shifted);
}

void VXImageBrowser::selectAll()
{
    // The empty case is handled apart, because range(0, -1) would give {-1, 0}.
    changeSelection(m_numberOfItems > 0 ? range(0, m_numberOfItems - 1) : QList<int>());
}

// ---- Images ----

void VXImageBrowser::flushCache()
{
    m_imageCache.clear();
    update();
}

// No value means that nothing is cached for the ID. A null picture inside the result means that
// the lazy loader tried the file and could not read it.
std::optional<QImage> VXImageBrowser::imageWithID(const QString &itemID) const
{
    if (itemID.isNull()) {
        qWarning().noquote() << QStringLiteral("%1: unable get cached image for nil key").arg(objectName());
        return std::nullopt;
    }
    const auto found = m_imageCache.find(itemID);
    if (found == m_imageCache.end())
        return std::nullopt;
    return found->second;
}

void VXImageBrowser::cacheImage(const QImage &image, const QString &itemID)
{
    if (itemID.isNull()) {
        qWarning().noquote() << QStringLiteral("%1: unable to cach image with nil item ID").arg(objectName());
        return;
    }
    // A null picture removes the entry, so the next paint asks the data source again.
    if (image.isNull())
        m_imageCache.erase(itemID);
    else
        m_imageCache[itemID] = image;
}

// Looks in the cache first, then takes a picture or a path from the data source. With lazy loading
// a path is only queued and a null picture returned, so drawItem shows the placeholder until
// loaded has run.
QImage VXImageBrowser::imageAtIndex(int index)
{
    if (!m_dataSource.itemIDAtIndex)
        return {};
    const QString itemID = m_dataSource.itemIDAtIndex(index);
    // A cached null picture also counts as found, which keeps an unreadable file from being queued
    // at each paint.
    if (const auto cached = m_imageCache.find(itemID); cached != m_imageCache.end())
        return cached->second;
    QImage image;
    QString path;
    if (m_dataSource.imageOrPathOfItemAtIndex)
        m_dataSource.imageOrPathOfItemAtIndex(index, &image, &path);
    if (!image.isNull()) {
        cacheImage(image, itemID);
        return image;
    }
    if (path.isEmpty())
        return {};
    if (!m_lazyImageLoading) {
        image = QImage(path);
        cacheImage(image, itemID);
        return image;
    }
    loadAtPath(path, itemID, index);
    return {};
}

void VXImageBrowser::loadAtPath(const QString &path, const QString &itemID, int index)
{
    if (path.isEmpty() || itemID.isNull()) {
        qWarning().noquote()
            << QStringLiteral("%1: unable to load path '%2' with ID '%3'").arg(objectName(), path, itemID);
        return;
    }
    // Painting asks again for a picture that is still on its way; the set keeps each ID from being
    // queued twice. The loader thread does not touch this set, so it needs no lock.
    if (!m_loadingIDs.insert(itemID).second)
        return; // already loading
    {
        std::lock_guard lock(m_loadMutex);
        m_loadQueue.push_back({path, itemID, index});
    }
    m_loadCondition.notify_one();
}

// Empties the queue and forgets its IDs, so those pictures can be requested again. A picture the
// loader has already taken is not in the queue and still arrives in loaded.
void VXImageBrowser::stopLoading()
{
    std::lock_guard lock(m_loadMutex);
    for (const LoadRequest &request : m_loadQueue)
        m_loadingIDs.erase(request.itemID);
    m_loadQueue.clear();
}

// Counts the waiting requests, without the one being read.
int VXImageBrowser::pendingLoadCount() const
{
    std::lock_guard lock(m_loadMutex);
    return int(m_loadQueue.size());
}

// Tells the loader which items are on screen, in whole rows. With 4 columns, a row height of 100
// and a visible part from y 250 to 560, these are rows 2 to 5 and thus indexes 8 to 23.
void VXImageBrowser::noteVisibleRange()
{
    const QRect visible = visibleRegion().boundingRect();
    const int first = std::max(0, int(visible.top() / rowHeight())) * m_numberOfColumns;
    const int last = (int(visible.bottom() / rowHeight()) + 1) * m_numberOfColumns - 1;
    std::lock_guard lock(m_loadMutex);
    m_visibleFirst = first;
    m_visibleLast = std::max(first, last);
}

// Picks the request nearest to the visible range; inside the range the distance is 0. For indexes
// {2, 40, 12, 14} and the range 10 to 19 the distances are 8, 21, 0, 0, and the result is position
// 3, since among equals the later request wins. An empty list gives -1.
int VXImageBrowser::nextLoadPosition(const std::vector<int> &queuedIndexes, int first, int last)
{
    int best = -1;
    int bestDistance = 0;
    for (int position = 0; position < int(queuedIndexes.size()); ++position) {
        const int index = queuedIndexes[size_t(position)];
        const int distance = index < first ? first - index : index > last ? index - last : 0;
        if (best < 0 || distance <= bestDistance) {
            best = position;
            bestDistance = distance;
        }
    }
    return best;
}

// The loader thread's loop: it sleeps until there is work, takes one request under the lock, reads
// it without the lock and posts the result. The choice is made anew each time, so scrolling
// changes the order of requests already queued.
void VXImageBrowser::loaderLoop()
{
    std::unique_lock lock(m_loadMutex);
    for (;;) {
        m_loadCondition.wait(lock, [this] { return m_stopLoader || !m_loadQueue.empty(); });
        if (m_stopLoader)
            return;
        std::vector<int> indexes;
        indexes.reserve(m_loadQueue.size());
        for (const LoadRequest &queued : m_loadQueue)
            indexes.push_back(queued.index);
        const auto best = m_loadQueue.begin() + nextLoadPosition(indexes, m_visibleFirst, m_visibleLast);
        const LoadRequest request = *best;
        m_loadQueue.erase(best);
        // Copied while the lock is held, because the GUI thread may change it during the read.
        const int size = m_thumbnailSize;
        lock.unlock();

        // Read outside the lock, scaled while reading: only the thumbnail is kept.
        QImageReader reader(request.path);
        reader.setAutoTransform(true);
        const QSize full = reader.size();
        // Pictures are only made smaller here. A 4000 by 3000 file with size 100 is read as 100 by
        // 75. The bound is square, so the result still fits after a quarter turn by the automatic
        // transform.
        if (full.isValid() && (full.width() > size || full.height() > size))
            reader.setScaledSize(full.scaled(size, size, Qt::KeepAspectRatio));
        const QImage image = reader.read();
        // The queued call runs loaded on the view's own thread, the only one that may touch the
        // cache and repaint.
        QMetaObject::invokeMethod(
            this, [this, request, image] { loaded(request.itemID, request.index, image); },
            Qt::QueuedConnection);
        lock.lock();
    }
}

void VXImageBrowser::loaded(const QString &itemID, int index, const QImage &image)
{
    if (!m_loadingIDs.erase(itemID))
        return; // stopped meanwhile
    // An unreadable file is remembered as the placeholder: it is not read again.
    m_imageCache[itemID] = image;
    // The picture is stored by its ID; the index only selects the area to repaint, and the item
    // count may have shrunk since the request.
    if (index < m_numberOfItems)
        update(rectOfItemAtIndex(index).toAlignedRect());
    Q_EMIT imageLoaded(itemID);
}

// ---- Drawing ----

void VXImageBrowser::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), m_backgroundColor);
    painter.setRenderHint(QPainter::Antialiasing);
    // Done before the items are drawn, because drawing queues loads and the loader should choose
    // by the current position.
    noteVisibleRange();
    const QRect dirty = event->rect();
    // One spare row is drawn on either side of the exposed area. Exposed from y 250 to 560 with a
    // row height of 100, rows 1 to 6 are drawn, as far as they exist. Without items the last row
    // is -1 and the loop does not run.
    const int firstRow = std::max(0, int(std::floor(dirty.top() / rowHeight())) - 1);
    const int lastRow = std::min(m_numberOfRows - 1, int(std::floor(dirty.bottom() / rowHeight())) + 1);
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = 0; column < m_numberOfColumns; ++column) {
            const int index = row * m_numberOfColumns + column;
            if (index < m_numberOfItems)
                drawItem(painter, index);
        }
    }
    if (m_currentlyShowsDragDestination) {
        // A drop index equal to the item count means after the last item. That item's rectangle is
        // used then, with the line placed to its right; otherwise the line stands at the left edge
        // of the item at the index.
        const QRectF item =
            rectOfItemAtIndex(std::min(m_currentDragDestinationIndex, std::max(0, m_numberOfItems - 1)));
        double x = m_currentDragDestinationIndex >= m_numberOfItems && m_numberOfItems > 0
                       ? item.right() + m_interItemSpacing / 2 - 3
                       : item.x() - 3;
        // The marker is 6 wide with its line in the middle, at x + 3; the clamp keeps it inside
        // the view at both edges.
        x = std::clamp(x, 0.0, std::max(0.0, width() - 6.0));
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawLine(QPointF(x + 3, item.top() + 6), QPointF(x + 3, item.bottom() - 6));
        painter.setBrush(Qt::NoBrush);
        // A ring just beyond each end of the line.
        painter.drawEllipse(QRectF(x + 1, item.top() + 3, 4, 4));
        painter.drawEllipse(QRectF(x + 1, item.bottom() - 5, 4, 4));
    }
}

void VXImageBrowser::drawItem(QPainter &painter, int index)
{
    const QRectF item = rectOfItemAtIndex(index);
    if (std::binary_search(m_selectedIndexes.begin(), m_selectedIndexes.end(), index)) {
        QRectF area = item;
        if (!m_selectionIncludesTitle)
            area.setHeight(area.height() - titleHeight);
        // The outline is drawn centred on the path, so the shape is moved inwards by the border's
        // thickness to keep the stroke inside the item.
        const double inset = m_selectionBorderThickness;
        const QPainterPath shape = roundedRect(area.adjusted(inset, inset, -inset, -inset), m_itemWidth / 10);
        painter.fillPath(shape, m_selectionColor);
        painter.strokePath(shape, QPen(m_selectionBorderColor, m_selectionBorderThickness));
    }
    const QString title =
        m_dataSource.titleOfItemAtIndex ? m_dataSource.titleOfItemAtIndex(index) : QString();
    const QRectF titleRect(item.x() + 6, item.bottom() - titleHeight, item.width() - 12, 14);
    painter.setFont(m_titleFont);
    painter.setPen(Qt::black);
    const QFontMetricsF metrics(m_titleFont);
    // A title that fits is centred. A longer one is shortened in the middle, so its beginning and
    // end stay readable.
    if (metrics.horizontalAdvance(title) <= titleRect.width())
        painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, title);
    else
        painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         metrics.elidedText(title, Qt::ElideMiddle, titleRect.width()));

    // What remains of the item after the title strip and the margins. An item of 112 by 132 leaves
    // 100 by 100, and a 200 by 100 picture is then drawn at 100 by 50 in the centre. Smaller
    // pictures are enlarged to fit.
    const QRectF imageArea(item.x() + imageInset, item.y() + imageInset, item.width() - 2 * imageInset,
                           item.height() - titleHeight - 2 * imageInset);
    const QImage image = imageAtIndex(index);
    if (!image.isNull()) {
        QSizeF size = image.size();
        size.scale(imageArea.width(), imageArea.height(), Qt::KeepAspectRatio);
        QRectF target(QPointF(), size);
        target.moveCenter(imageArea.center());
        // A soft shadow below the picture.
        painter.fillRect(target.translated(0, 4).adjusted(1, 1, -1, -1), QColor(0, 0, 0, 50));
        painter.fillRect(target.translated(0, 2), QColor(0, 0, 0, 40));
        painter.drawImage(target, image);
    } else {
        const QPainterPath placeholder = roundedRect(imageArea.adjusted(3, 3, -3, -3), m_itemWidth / 10);
        QPen dashed(Qt::darkGray, m_itemWidth / 20);
        // Dash lengths are counted in pen widths. For an item width of 140 the pen is 7 wide and a
        // dash should be 20 long, hence 20 / 7.
        const double dash = (m_itemWidth / 7) / dashed.widthF();
        dashed.setDashPattern({dash, dash});
        painter.strokePath(placeholder, dashed);
    }
}

// ---- Mouse and keys ----

void VXImageBrowser::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    // Each press allows one new drag, which mouseMoveEvent then marks as used.
    m_hasWrittenDataToPasteboard = false;
    m_mouseDownPoint = event->position().toPoint();
    if (event->button() != Qt::LeftButton)
        return;
    const int index = indexOfItemAtPoint(event->position());
    if (index < 0) {
        clearSelection();
        m_lastAddedIndex = -1;
        return;
    }
    const bool command = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool selected = m_selectedIndexes.contains(index);
    // Saved first, because the branches below move the anchor to the pressed item before the Shift
    // range is built.
    const int anchorBefore = m_lastAddedIndex;
    QList<int> selection = m_selectedIndexes;
    // When an empty selection is to be avoided, Control may take an item out only while another
    // stays selected.
    const bool mayRemove = !m_avoidEmptySelection || selection.size() >= 2;
    if (!m_allowsMultipleSelection) {
        if (!selected) {
            selection = {index};
            m_lastAddedIndex = index;
        } else if (command && mayRemove) {
            selection.removeAll(index);
        }
    } else if (!selected) {
        if (command)
            selection.append(index);
        else
            selection = {index};
        m_lastAddedIndex = index;
    } else if (command && mayRemove) {
        selection.removeAll(index);
        m_lastAddedIndex = -1;
    }
    if (shift && m_allowsMultipleSelection && anchorBefore >= 0) {
        // With the anchor at 2, a Shift press on the unselected item 5 makes {5, 2, 3, 4, 5},
        // which changeSelection reduces to 2 to 5.
        selection += range(anchorBefore, index);
        m_lastAddedIndex = index;
    }
    changeSelection(selection);
}

void VXImageBrowser::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Only a double click on an item reaches the delegate.
    const int index = indexOfItemAtPoint(event->position());
    if (index >= 0 && event->button() == Qt::LeftButton && m_delegate.itemWasDoubleClickedAtIndex)
        m_delegate.itemWasDoubleClickedAtIndex(index);
}

void VXImageBrowser::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || m_hasWrittenDataToPasteboard || m_selectedIndexes.isEmpty())
        return;
    // The distance is the sum of both axes: a move by 3 and 2 is still a click, one by 3 and 3
    // starts a drag.
    if ((event->position().toPoint() - m_mouseDownPoint).manhattanLength() <= dragThreshold)
        return;
    // Set before the drag begins, so further moves of the same press cannot start a second one.
    m_hasWrittenDataToPasteboard = true;
    auto *data = new QMimeData;
    bool written =
        m_dataSource.writeItemsAtIndexes && m_dataSource.writeItemsAtIndexes(m_selectedIndexes, data);
    if (m_allowsReordering) {
        data->setData(internalDragType(), archiveIndexes(m_selectedIndexes));
        // Marks the data with this view, so that isInternalDrag can tell its own items from those
        // of another browser.
        data->setProperty(sourceProperty, QVariant::fromValue<QObject *>(this));
        written = true;
    }
    if (!written) {
        // Without any content no drag takes ownership of the data, so it is deleted here.
        delete data;
        return;
    }
    QRectF bounds;
    for (int index : m_selectedIndexes)
        bounds = bounds.united(rectOfItemAtIndex(index));
    // The hot spot is the press position measured from the top left of the area around all
    // selected items, which is also the origin of the drag image. The picture thus stays where it
    // was under the pointer.
    m_dragStarter(data, currentDragImage(), m_mouseDownPoint - bounds.topLeft().toPoint());
}

// Paints the selected pictures half transparent at their places in the grid. It uses only what is
// cached and starts no loading, so items not yet loaded leave a gap.
QImage VXImageBrowser::currentDragImage() const
{
    QRectF bounds;
    for (int index : m_selectedIndexes)
        bounds = bounds.united(rectOfItemAtIndex(index));
    // At least one pixel in size, because a painter cannot work on an empty image.
    QImage image(bounds.size().toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setOpacity(0.5);
    for (int index : m_selectedIndexes) {
        const QString itemID = m_dataSource.itemIDAtIndex ? m_dataSource.itemIDAtIndex(index) : QString();
        const auto cached = m_imageCache.find(itemID);
        if (cached == m_imageCache.end() || cached->second.isNull())
            continue;
        const QRectF item = rectOfItemAtIndex(index).translated(-bounds.topLeft());
        const QRectF area(item.x() + imageInset, item.y() + imageInset, item.width() - 2 * imageInset,
                          item.height() - titleHeight - 2 * imageInset);
        QSizeF size = cached->second.size();
        size.scale(area.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(), size);
        target.moveCenter(area.center());
        painter.drawImage(target, cached->second);
    }
    return image;
}

void VXImageBrowser::deleteSelected()
{
    // The selection is cleared only when the data source reports that it removed the items; a
    // refusal leaves everything as it was.
    if (!canDelete() || !m_dataSource.removeItemsAtIndexes ||
        !m_dataSource.removeItemsAtIndexes(m_selectedIndexes))
        return;
    clearSelection();
    m_lastAddedIndex = -1;
}

// Scrolls the outermost scroll area among the ancestors; areas nested inside it are not moved.
// Without one nothing happens.
void VXImageBrowser::scrollIndexToVisible(int index)
{
    QScrollArea *outermost = nullptr;
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(ancestor))
            outermost = area;
    }
    if (!outermost)
        return;
    const QRect item = rectOfItemAtIndex(index).toAlignedRect();
    const QPoint inArea = mapTo(outermost->widget(), item.center());
    // The margins around the item's centre are half its size plus 20, so the whole item comes into
    // view with some space around it.
    outermost->ensureVisible(inArea.x(), inArea.y(), item.width() / 2 + 20, item.height() / 2 + 20);
}

void VXImageBrowser::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
        // A modifier on its own is no key press of the view's.
        QWidget::keyPressEvent(event);
        return;
    default:
        break;
    }
    // With nothing selected, the first key press only selects item 0 and is used up by that; it
    // does not reach the delegate.
    if (m_selectedIndexes.isEmpty() && m_numberOfItems > 0) {
        changeSelection({0});
        m_lastAddedIndex = 0;
        return;
    }
    const int key = event->key();
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
        deleteSelected();
        return;
    }
    int step = 0;
    switch (key) {
    case Qt::Key_Left:
        step = -1;
        break;
    case Qt::Key_Right:
        step = 1;
        break;
    case Qt::Key_Up:
        step = -m_numberOfColumns;
        break;
    case Qt::Key_Down:
        step = m_numberOfColumns;
        break;
    default:
        if (m_delegate.keyPressed)
            m_delegate.keyPressed(key);
        else
            QWidget::keyPressEvent(event);
        return;
    }
    // A selection can outlast its items. Without items the upper bound below would be -1, and
    // std::clamp requires it not to be less than the lower one.
    if (m_numberOfItems == 0)
        return;
    const int from = m_lastAddedIndex >= 0 ? m_lastAddedIndex : m_selectedIndexes.first();
    // A step past either end stops at the first or last item. With 10 items in 3 columns, Down
    // from 8 aims at 11 and lands on 9.
    const int to = std::clamp(from + step, 0, m_numberOfItems - 1);
    // Shift adds the items between the anchor and the new position: from 4, Down with 3 columns
    // selects 4 to 7.
    if ((event->modifiers() & Qt::ShiftModifier) && m_allowsMultipleSelection && m_lastAddedIndex >= 0)
        changeSelection(m_selectedIndexes + range(m_lastAddedIndex, to));
    else
        changeSelection({to});
    m_lastAddedIndex = to;
    scrollIndexToVisible(to);
}

void VXImageBrowser::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_delegate.menuForEvent) {
        event->ignore();
        return;
    }
    setFocus(Qt::PopupFocusReason);
    const int index = indexOfItemAtPoint(event->pos());
    if (index >= 0) {
        // Stored before the menu is requested, so the delegate can find out which item it is for.
        // A press on a selected item keeps the whole selection for the menu.
        m_indexOfItemForMenu = index;
        if (m_selectItemWhenShowingMenu && !m_selectedIndexes.contains(index))
            changeSelection({index});
    } else {
        m_indexOfItemForMenu = noItem;
        if (m_selectItemWhenShowingMenu)
            clearSelection();
    }
    if (QMenu *menu = m_delegate.menuForEvent(event))
        menu->popup(event->globalPos());
}

// ---- Drops ----

bool VXImageBrowser::isInternalDrag(const QDropEvent *event) const
{
    // The data names the view it came from; synthetic and cross-window events carry no source.
    return event->mimeData()->hasFormat(internalDragType()) &&
           (event->source() == this ||
            event->mimeData()->property(sourceProperty).value<QObject *>() == this);
}

// Gives the index before which a drop would insert. Adding half a pitch makes the middle of an
// item the border: with a pitch of 125, x 70 becomes 132.5 and so column 1. The column may equal
// the number of columns, meaning the start of the next row, and the result may equal the item
// count, meaning the end.
int VXImageBrowser::dropDestinationAt(QPointF point) const
{
    const double half = (m_itemWidth + m_interItemSpacing) / 2;
    const double x = point.x() + half;
    const int row = std::max(0, int(std::floor(point.y() / rowHeight())));
    const int column =
        std::clamp(int(std::floor(x / (m_itemWidth + m_interItemSpacing))), 0, m_numberOfColumns);
    return std::clamp(row * m_numberOfColumns + column, 0, m_numberOfItems);
}

void VXImageBrowser::dragEnterEvent(QDragEnterEvent *event)
{
    dragMoveEvent(event);
}

// Also serves dragEnterEvent. Items of this view are accepted as a move without asking; other data
// needs an action from the dragging delegate.
void VXImageBrowser::dragMoveEvent(QDragMoveEvent *event)
{
    if (isInternalDrag(event)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        const QStringList formats = event->mimeData()->formats();
        // Data that carries only the internal type but comes from another browser offers nothing
        // foreign and is refused.
        const bool foreign = std::any_of(formats.begin(), formats.end(),
                                         [](const QString &format) { return format != internalDragType(); });
        const auto &ask = event->type() == QEvent::DragEnter && m_draggingDelegate
                              ? m_draggingDelegate->draggingEntered
                              : (m_draggingDelegate ? m_draggingDelegate->draggingUpdated
                                                    : std::function<Qt::DropAction(QDragMoveEvent *)>());
        const Qt::DropAction action = foreign && ask ? ask(event) : Qt::IgnoreAction;
        // No delegate, no callable or a refusal all end here, and the insertion marker is hidden.
        if (action == Qt::IgnoreAction) {
            event->ignore();
            m_currentlyShowsDragDestination = false;
            update();
            return;
        }
        event->setDropAction(action);
        event->accept();
    }
    m_currentDragDestinationIndex = dropDestinationAt(event->position());
    m_currentlyShowsDragDestination = true;
    update();
}

void VXImageBrowser::dragLeaveEvent(QDragLeaveEvent *)
{
    m_currentlyShowsDragDestination = false;
    if (m_draggingDelegate && m_draggingDelegate->draggingExited)
        m_draggingDelegate->draggingExited();
    update();
}

void VXImageBrowser::dropEvent(QDropEvent *event)
{
    m_currentlyShowsDragDestination = false;
    update();
    // Foreign data is left wholly to the dragging delegate, and the drop counts only if that
    // returns true.
    if (!isInternalDrag(event)) {
        if (m_draggingDelegate && m_draggingDelegate->performDragOperation &&
            m_draggingDelegate->performDragOperation(event))
            event->acceptProposedAction();
        else
            event->ignore();
        return;
    }
    const QList<int> moved = unarchiveIndexes(event->mimeData()->data(internalDragType()));
    const int destination = dropDestinationAt(event->position());
    // The data source does the actual reordering. It receives sorted indexes and a destination
    // counted in the order before the move.
    if (moved.isEmpty() || !m_dataSource.moveItemsAtIndexes ||
        !m_dataSource.moveItemsAtIndexes(moved, destination)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // The moved items now stand together where the drop was, less those that stood before it.
    const int before =
        int(std::count_if(moved.begin(), moved.end(), [&](int index) { return index < destination; }));
    // Moving {1, 2, 6} to destination 5 takes two items from before it, so the group starts at 5 -
    // 2 = 3 and the selection becomes 3 to 5.
    const int first = destination - before;
    changeSelection(range(first, first + int(moved.size()) - 1));
    m_lastAddedIndex = first;
}
