// The thumbnail loader of the media browser (see MediaBrowserView.h).

#include "editing/media/MediaBrowserItem.h"
#include "editing/media/MediaBrowserPane.h"
#include "editing/media/MediaBrowserView.h"

#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// A decoded thumbnail is at most 170 by 120 pixels of 32 bits.
constexpr qsizetype expectedThumbnailCost = 170 * 120 * 4;

} // namespace

// Decoded thumbnails on their way from the workers to the main thread.
struct MediaBrowserView::Inbox {
    // The tile pointer may outlive its tile, so it must not be followed before the generation has
    // been compared with the view's.
    struct Result {
        quint64 generation;
        MediaBrowserItem *item;
        QImage thumbnail;
    };
    std::mutex mutex;
    std::vector<Result> results;
};

// A few threads that run the decodings in the order given. Going away drops what has not started
// and waits for what has.
class MediaBrowserView::Decoders {
public:
    explicit Decoders(int count)
    {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this] { work(); });
    }
    // The flag is set under the lock so that a worker between testing its condition and falling
    // asleep cannot miss the wake-up. Joining can take as long as the decodings under way.
    ~Decoders()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_jobs.clear();
        }
        m_wake.notify_all();
        for (std::thread &thread : m_threads)
            thread.join();
    }
    int count() const { return int(m_threads.size()); }
    void run(std::function<void()> job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

private:
    // Each worker sleeps until there is a job or the end has come, and the stop flag is tested
    // before a job is taken. The job itself runs after the lock is released; otherwise the workers
    // would decode one at a time and run() would block the main thread.
    void work()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                if (m_stopping)
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

// Made and destroyed here, where the workers are known.
MediaBrowserView::MediaBrowserView(QWidget *parent) : QWidget(parent)
{
    // Without tracking, Qt sends moves only while a button is down, and hovering would not work.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_cacheTimer.setInterval(20);
    connect(&m_cacheTimer, &QTimer::timeout, this, &MediaBrowserView::cacheTimerFired);
}

// The workers are joined here while the tiles still exist, since m_items is destroyed only after
// this body. Results left in the inbox are never taken.
MediaBrowserView::~MediaBrowserView()
{
    m_cacheTimer.stop();
    m_decoders.reset(); // waits for the decodings under way
    if (m_watchedSuperview)
        m_watchedSuperview->removeEventFilter(this);
}

void MediaBrowserView::startCaching()
{
    stopCaching();
    // The inbox must exist before the first tick, whose jobs keep a shared reference to it. It is
    // made once and used again by later starts.
    if (!m_inbox)
        m_inbox = std::make_shared<Inbox>();
    m_cacheTimer.start();
    if (m_mediaBrowserPane)
        m_mediaBrowserPane->showProgressIndicator();
}

// Only the timer stops. Decodings already handed out go on, and their results wait in the inbox
// until a later tick collects them.
void MediaBrowserView::stopCaching()
{
    m_cacheTimer.stop();
    if (m_mediaBrowserPane)
        m_mediaBrowserPane->hideProgressIndicator();
}

// The results are swapped out under the lock and applied after it, so that workers are held up
// only briefly. A tile becomes Loaded whatever image came back, so a decoding without a result is
// not tried again.
void MediaBrowserView::takeDecodedResults()
{
    if (!m_inbox)
        return;
    std::vector<Inbox::Result> results;
    {
        std::lock_guard lock(m_inbox->mutex);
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

// Compares the bytes held, plus 170 * 120 * 4 = 81,600 for the next thumbnail, with the budget.
// With a budget of 200,000, two thumbnails use 163,200 and a third would make 244,800, so
// something has to go. Only tiles strictly farther away are dropped; equally near ones never push
// each other out. False means that even this did not free enough.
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

// Runs when a pending tile's content can be prepared. The generation is compared first because
// after a rebuild the pointer may lead to a destroyed tile. A repeated call finds the tile no
// longer Pending and does nothing.
void MediaBrowserView::itemBecameReady(quint64 generation, MediaBrowserItem *item)
{
    if (generation != m_generation || item->contentState() != MediaBrowserItem::ContentState::Pending)
        return;
    item->setContentState(MediaBrowserItem::ContentState::Waiting);
    m_itemsToCache.push_back(item);
    if (!isCaching() && m_mediaBrowserPane)
        startCaching();
}

// One turn of the loader, on the main thread. Finished results are taken first, which frees places
// for new decodings in the same tick. The queue is sorted at each tick because scrolling changes
// the distances.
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
    // One core is left for the main thread, within 1 to 4 workers: 8 cores give 4, 2 give 1, and 1
    // still gives 1. Two jobs per worker keep a next one ready without committing far ahead of a
    // scroll.
    if (!m_decoders)
        m_decoders = std::make_unique<Decoders>(std::clamp(QThread::idealThreadCount() - 1, 1, 4));
    const int maxInFlight = 2 * m_decoders->count();
    bool budgetSpent = false;
    while (!m_itemsToCache.empty() && m_inFlight < maxInFlight) {
        MediaBrowserItem *item = m_itemsToCache.back();
        if (!makeRoomFor(item)) {
            budgetSpent = true;
            break;
        }
        m_itemsToCache.pop_back();
        const quint64 generation = m_generation;
        // The callback can come after the view is gone, so it holds a guarded pointer and the
        // generation of this moment.
        QPointer<MediaBrowserView> self(this);
        MediaBrowserItem::Decode decode = item->prepareContent(this, [self, generation, item] {
            if (self)
                self->itemBecameReady(generation, item);
        });
        // No decoding means one of two things: a Pending tile comes back through
        // itemBecameReady(), while for the others there is nothing to load and they are finished.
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
        // The job reaches only the inbox, never the view, and passes the tile's address on without
        // following it. Decoding comes before the lock, so workers do not wait for each other's
        // pictures.
        m_decoders->run([inbox, generation, item, decode = std::move(decode)] {
            QImage thumbnail = decode();
            std::lock_guard lock(inbox->mutex);
            inbox->results.push_back({generation, item, std::move(thumbnail)});
        });
        // Each tick hands out a few tiles, so that reading their bytes never stalls the window.
        if (tick.elapsed() > 15)
            break;
    }
    m_longestTick = std::max(m_longestTick, tick.elapsed());
    // A spent budget counts as nothing to do, so the timer does not run on idly; moveEvent()
    // starts it again. Decodings under way or pending tiles keep it running.
    const bool waiting = !m_itemsToCache.empty() && !budgetSpent;
    if (!waiting && m_inFlight == 0 && !pending)
        stopCaching();
}
