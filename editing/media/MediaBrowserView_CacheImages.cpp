// The thumbnail loader of the media browser (see MediaBrowserView.h).

#include "editing/media/MediaBrowserItem.h"
#include "editing/media/MediaBrowserPane.h"
#include "editing/media/MediaBrowserView.h"

#include <QMutex>
#include <QRunnable>

#include <algorithm>

namespace {

// A decoded thumbnail is at most 170 by 120 pixels of 32 bits.
constexpr qsizetype expectedThumbnailCost = 170 * 120 * 4;

} // namespace

// Decoded thumbnails on their way from the workers to the main thread.
struct MediaBrowserView::Inbox {
    struct Result {
        quint64 generation;
        MediaBrowserItem *item;
        QImage thumbnail;
    };
    QMutex mutex;
    std::vector<Result> results;
};

void MediaBrowserView::startCaching()
{
    stopCaching();
    if (!m_inbox)
        m_inbox = std::make_shared<Inbox>();
    m_cacheTimer.start();
    if (m_mediaBrowserPane)
        m_mediaBrowserPane->showProgressIndicator();
}

void MediaBrowserView::stopCaching()
{
    m_cacheTimer.stop();
    if (m_mediaBrowserPane)
        m_mediaBrowserPane->hideProgressIndicator();
}

void MediaBrowserView::takeDecodedResults()
{
    if (!m_inbox)
        return;
    std::vector<Inbox::Result> results;
    {
        QMutexLocker lock(&m_inbox->mutex);
        results.swap(m_inbox->results);
    }
    for (const Inbox::Result &result : results) {
        if (result.generation != m_generation)
            continue; // a tile of an earlier rebuild, gone
        --m_inFlight;
        result.item->setContent(result.thumbnail);
        result.item->setContentState(MediaBrowserItem::ContentState::Loaded);
        redisplayItem(result.item);
    }
}

bool MediaBrowserView::makeRoomFor(const MediaBrowserItem *item)
{
    const qsizetype budget = m_budget > 0 ? m_budget : thumbnailBudget();
    // Tiles on their way count as loaded.
    qsizetype used = 0;
    for (const auto &tile : m_items)
        used += tile->contentState() == MediaBrowserItem::ContentState::Loading ? expectedThumbnailCost
                                                                                : tile->contentCost();
    if (used + expectedThumbnailCost <= budget)
        return true;
    // Thumbnails of tiles farther from the visible area than this one make room, farthest first.
    const QRectF visible = visibleArea();
    const double distance = item->distanceToView(visible);
    std::vector<MediaBrowserItem *> farther;
    for (const auto &tile : m_items)
        if (tile->contentCost() > 0 && tile->distanceToView(visible) > distance)
            farther.push_back(tile.get());
    std::sort(farther.begin(), farther.end(), [&](const MediaBrowserItem *a, const MediaBrowserItem *b) {
        return a->distanceToView(visible) > b->distanceToView(visible);
    });
    for (MediaBrowserItem *tile : farther) {
        if (used + expectedThumbnailCost <= budget)
            break;
        used -= tile->contentCost();
        tile->dropContent();
        tile->setContentState(MediaBrowserItem::ContentState::Waiting);
        m_itemsToCache.push_back(tile);
    }
    return used + expectedThumbnailCost <= budget;
}

void MediaBrowserView::itemBecameReady(quint64 generation, MediaBrowserItem *item)
{
    if (generation != m_generation || item->contentState() != MediaBrowserItem::ContentState::Pending)
        return;
    item->setContentState(MediaBrowserItem::ContentState::Waiting);
    m_itemsToCache.push_back(item);
    if (!isCaching() && m_mediaBrowserPane)
        startCaching();
}

void MediaBrowserView::cacheTimerFired()
{
    QElapsedTimer tick;
    tick.start();
    takeDecodedResults();
    const bool pending = std::any_of(m_items.begin(), m_items.end(), [](const auto &item) {
        return item->contentState() == MediaBrowserItem::ContentState::Pending;
    });
    const QRectF visible = visibleArea();
    // Nearest last, so that the next tile is taken from the end.
    std::sort(m_itemsToCache.begin(), m_itemsToCache.end(),
              [&](const MediaBrowserItem *a, const MediaBrowserItem *b) {
                  return a->distanceToView(visible) > b->distanceToView(visible);
              });
    const int maxInFlight = 2 * m_decoders.maxThreadCount();
    bool budgetSpent = false;
    while (!m_itemsToCache.empty() && m_inFlight < maxInFlight) {
        MediaBrowserItem *item = m_itemsToCache.back();
        if (!makeRoomFor(item)) {
            budgetSpent = true;
            break;
        }
        m_itemsToCache.pop_back();
        const quint64 generation = m_generation;
        QPointer<MediaBrowserView> self(this);
        MediaBrowserItem::Decode decode = item->prepareContent(this, [self, generation, item] {
            if (self)
                self->itemBecameReady(generation, item);
        });
        if (!decode) {
            if (item->contentState() != MediaBrowserItem::ContentState::Pending) {
                item->setContentState(MediaBrowserItem::ContentState::Loaded); // nothing to load
                redisplayItem(item);
            }
            continue;
        }
        if (m_decodeObserver)
            m_decodeObserver(item);
        item->setContentState(MediaBrowserItem::ContentState::Loading);
        ++m_inFlight;
        std::shared_ptr<Inbox> inbox = m_inbox;
        m_decoders.start([inbox, generation, item, decode = std::move(decode)] {
            QImage thumbnail = decode();
            QMutexLocker lock(&inbox->mutex);
            inbox->results.push_back({generation, item, std::move(thumbnail)});
        });
        // Each tick hands out a few tiles, so that reading their bytes never stalls the window.
        if (tick.elapsed() > 15)
            break;
    }
    m_longestTick = std::max(m_longestTick, tick.elapsed());
    const bool waiting = !m_itemsToCache.empty() && !budgetSpent;
    if (!waiting && m_inFlight == 0 && !pending)
        stopCaching();
}
