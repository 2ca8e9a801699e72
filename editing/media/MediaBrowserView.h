#pragma once
// The grid of the media browser: one tile per media link of the document that passes the pane's
// filters, laid out in rows that fill the visible height and grow sideways, with a hovered tile
// that glows and opens its owner's editor when clicked. The view lives inside a scroll area whose
// viewport is its superview.
//
// Thumbnails are loaded behind the scenes (MediaBrowserView_CacheImages.cpp): a 0.02-second timer
// hands the waiting tiles nearest the centre of the visible area to worker threads, which decode
// them scaled (a JPEG at a fraction of its size); results come back to the main thread at the
// next tick. A video's poster frame comes from the playback service in the background, never by
// waiting on the main thread. Each tile is decoded once while it stays within the thumbnail
// budget (thumbnailBudget(), 96 MiB: about 1,200 thumbnails of 170 by 120): when the budget is
// spent, the loader stops at the tiles nearest the visible area, dropping the thumbnails of tiles
// farther away than the next one it loads; scrolling starts it again. The pane's progress
// indicator turns while the loader runs.

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class MediaBrowserItem;
class MediaBrowserPane;

class MediaBrowserView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int cellSize = 240;

    explicit MediaBrowserView(QWidget *parent = nullptr);
    ~MediaBrowserView() override;

    MediaBrowserPane *mediaBrowserPane() const { return m_mediaBrowserPane; }
    void setMediaBrowserPane(MediaBrowserPane *pane) { m_mediaBrowserPane = pane; }

    // Makes the tiles anew from the document and the pane's preferences, lays them out and starts
    // the loader.
    void rebuild();
    void rearrangeAndSetViewSize();
    void redisplayItem(const MediaBrowserItem *item);
    void resetCursorRects();
    void removeCursorRects();
    // Forgets the pane, stops the loader and the hover tracking.
    void willBeRemovedFromWindow();

    const std::vector<std::unique_ptr<MediaBrowserItem>> &items() const { return m_items; }
    const std::vector<MediaBrowserItem *> &itemsToCache() const { return m_itemsToCache; }
    MediaBrowserItem *hoveredItem() const { return m_hoveredItem; }
    MediaBrowserItem *selectedItem() const { return nullptr; }
    // The part of the view its scroll area shows.
    QRectF visibleArea() const;

    // The loader.
    void startCaching();
    void stopCaching();
    void cacheTimerFired();
    bool isCaching() const { return m_cacheTimer.isActive(); }
    static qsizetype thumbnailBudget() { return qsizetype(96) * 1024 * 1024; }
    // A smaller budget for a test (0: the standard one).
    void setThumbnailBudget(qsizetype bytes) { m_budget = bytes; }
    // Called for every tile handed to the decoding, in that order (tests watch the order).
    void setDecodeObserver(std::function<void(const MediaBrowserItem *)> observer)
    {
        m_decodeObserver = std::move(observer);
    }
    // The longest time one tick took on the main thread, in milliseconds, since the last rebuild.
    qint64 longestTickMilliseconds() const { return m_longestTick; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    struct Inbox;
    class Decoders;
    void setHoveredItem(MediaBrowserItem *item);
    void watchSuperview();
    void takeDecodedResults();
    bool makeRoomFor(const MediaBrowserItem *item);
    void itemBecameReady(quint64 generation, MediaBrowserItem *item);
    void drawBackground(QPainter &painter, const QRectF &dirty);
    void drawEmptyInformation(QPainter &painter);

    QPointer<MediaBrowserPane> m_mediaBrowserPane; // not owned
    MediaBrowserItem *m_hoveredItem = nullptr;
    std::vector<std::unique_ptr<MediaBrowserItem>> m_items;
    std::vector<MediaBrowserItem *> m_itemsToCache;
    QTimer m_cacheTimer;
    QPointer<QWidget> m_watchedSuperview;
    std::unique_ptr<Decoders> m_decoders; // worker threads, started at the first load
    std::shared_ptr<Inbox> m_inbox;
    quint64 m_generation = 0;
    int m_inFlight = 0;
    qsizetype m_budget = 0;
    std::function<void(const MediaBrowserItem *)> m_decodeObserver;
    qint64 m_longestTick = 0;
};
