#pragma once
// A grid of thumbnails with a title under each, for host programs. The host supplies the items
// through a data source and hears of double clicks, keys and context menus through a delegate.
// Thumbnails of image files load on one background thread, those nearest the visible rows first,
// and are cached by item identifier for the life of the view (flushCache empties the cache). The
// selection (single or multiple) is the property "selectedIndexes"; items are reordered by
// dragging and deleted with the Delete key; drags from elsewhere go to a dragging delegate.
//
// Qt coordinates: row 0 is at the top. The view's height follows its rows: place it in a
// QScrollArea (widgetResizable) to scroll.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

class QDrag;
class QMenu;
class QMimeData;

class VXImageBrowser final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QList<int> selectedIndexes READ selectedIndexes WRITE setSelectedIndexes NOTIFY
                   selectedIndexesChanged)
public:
    static QString internalDragType(); // "ImageBrowserInternalDragDropType"
    static constexpr int noItem = 0x7FFFFFFF;

    struct DataSource {
        // Required.
        std::function<int()> numberOfItems;
        std::function<QString(int index)> itemIDAtIndex;
        // Fills the image itself or the path of an image file.
        std::function<void(int index, QImage *image, QString *path)> imageOrPathOfItemAtIndex;
        std::function<QString(int index)> titleOfItemAtIndex;
        // Optional. Moves the items so that they stand, in order, before the item that was at
        // `destination` (the item count: at the end).
        std::function<bool(const QList<int> &indexes, int destination)> moveItemsAtIndexes;
        std::function<bool(const QList<int> &indexes)> removeItemsAtIndexes;
        std::function<bool(const QList<int> &indexes, QMimeData *data)> writeItemsAtIndexes;
    };
    struct Delegate {
        std::function<void(int index)> itemWasDoubleClickedAtIndex;
        std::function<void(int key)> keyPressed;
        // The menu to pop up; nullptr for none.
        std::function<QMenu *(QContextMenuEvent *event)> menuForEvent;
    };
    // Asked only for drags that did not start in this view.
    struct DraggingDelegate {
        std::function<Qt::DropAction(QDragMoveEvent *event)> draggingEntered;
        std::function<Qt::DropAction(QDragMoveEvent *event)> draggingUpdated;
        std::function<void()> draggingExited;
        std::function<bool(QDropEvent *event)> performDragOperation;
    };
    // Starts a drag of the data (default: QDrag::exec); tests record it instead.
    using DragStarter = std::function<void(QMimeData *data, const QImage &image, QPoint hotSpot)>;

    explicit VXImageBrowser(QWidget *parent = nullptr);
    ~VXImageBrowser() override;

    void setDataSource(DataSource dataSource) { m_dataSource = std::move(dataSource); }
    void setDelegate(Delegate delegate) { m_delegate = std::move(delegate); }
    void setDraggingDelegate(std::optional<DraggingDelegate> delegate)
    {
        m_draggingDelegate = std::move(delegate);
    }
    void setDragStarter(DragStarter starter) { m_dragStarter = std::move(starter); }

    // Settings.
    bool allowsDeleting() const { return m_allowsDeleting; }
    void setAllowsDeleting(bool on) { m_allowsDeleting = on; }
    bool allowsReordering() const { return m_allowsReordering; }
    void setAllowsReordering(bool on) { m_allowsReordering = on; }
    bool lazyImageLoading() const { return m_lazyImageLoading; }
    void setLazyImageLoading(bool on) { m_lazyImageLoading = on; }
    bool allowsMultipleSelection() const { return m_allowsMultipleSelection; }
    void setAllowsMultipleSelection(bool on) { m_allowsMultipleSelection = on; }
    bool selectionIncludesTitle() const { return m_selectionIncludesTitle; }
    void setSelectionIncludesTitle(bool on);
    bool avoidEmptySelection() const { return m_avoidEmptySelection; }
    void setAvoidEmptySelection(bool on) { m_avoidEmptySelection = on; }
    bool selectItemWhenShowingMenu() const { return m_selectItemWhenShowingMenu; }
    void setSelectItemWhenShowingMenu(bool on) { m_selectItemWhenShowingMenu = on; }

    // Geometry: the item is 12 points wider than its image.
    double itemWidth() const { return m_itemWidth; }
    void setItemWidth(double width);
    double imageWidth() const { return m_imageWidth; }
    void setImageWidth(double width);
    double interItemSpacing() const { return m_interItemSpacing; }
    int numberOfRows() const { return m_numberOfRows; }
    int numberOfColumns() const { return m_numberOfColumns; }
    int numberOfItems() const { return m_numberOfItems; }
    double rowHeight() const { return m_itemWidth + 20; }
    QRectF rectOfItemAtIndex(int index) const;
    // The item under the point; -1 outside the items.
    int indexOfItemAtPoint(QPointF point) const;

    // Appearance.
    QColor selectionColor() const { return m_selectionColor; }
    void setSelectionColor(const QColor &color);
    QColor selectionBorderColor() const { return m_selectionBorderColor; }
    void setSelectionBorderColor(const QColor &color);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    double selectionBorderThickness() const { return m_selectionBorderThickness; }
    void setSelectionBorderThickness(double thickness);
    void setTitleFont(const QFont &font);

    // Selection, sorted ascending.
    QList<int> selectedIndexes() const { return m_selectedIndexes; }
    void setSelectedIndexes(const QList<int> &indexes);
    void clearSelection();
    void shiftSelectedIndexesHigherThan(int index, int delta);
    void selectAll();
    int anchorIndex() const { return m_lastAddedIndex; }
    int indexOfItemForMenu() const { return m_indexOfItemForMenu; }
    int currentDragDestinationIndex() const { return m_currentDragDestinationIndex; }
    bool showsDragDestination() const { return m_currentlyShowsDragDestination; }

    // Asks the data source again; the cache stays.
    void reloadData();
    void flushCache();
    // The cached image; empty when none is cached.
    std::optional<QImage> imageWithID(const QString &itemID) const;
    // A null image removes the entry.
    void cacheImage(const QImage &image, const QString &itemID);
    // The item's image: cached, given by the data source, read now, or queued (then null).
    QImage imageAtIndex(int index);
    // Empties the queue of pending loads.
    void stopLoading();
    int pendingLoadCount() const;
    bool isLoadingItem(const QString &itemID) const { return m_loadingIDs.count(itemID) > 0; }

    // Deletes the selected items when deleting is allowed and the data source agrees.
    void deleteSelected();
    bool canDelete() const { return m_allowsDeleting && !m_selectedIndexes.isEmpty(); }

    QSize sizeHint() const override;

    // Which of the queued item indexes loads next: the one nearest the visible items first..last,
    // among equals the one queued last. -1 for an empty queue.
    static int nextLoadPosition(const std::vector<int> &queuedIndexes, int first, int last);

Q_SIGNALS:
    void selectedIndexesChanged(const QList<int> &indexes);
    // A background load reached the main thread.
    void imageLoaded(const QString &itemID);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    struct LoadRequest {
        QString path;
        QString itemID;
        int index = 0;
    };

    void updateGeometryForWidth(int width);
    void changeSelection(QList<int> indexes);
    void loadAtPath(const QString &path, const QString &itemID, int index);
    void loaderLoop();
    void noteVisibleRange();
    void loaded(const QString &itemID, int index, const QImage &image);
    int dropDestinationAt(QPointF point) const;
    bool isInternalDrag(const QDropEvent *event) const;
    void scrollIndexToVisible(int index);
    QImage currentDragImage() const;
    void drawItem(QPainter &painter, int index);

    DataSource m_dataSource;
    Delegate m_delegate;
    std::optional<DraggingDelegate> m_draggingDelegate;
    DragStarter m_dragStarter;

    bool m_allowsDeleting = false;
    bool m_allowsReordering = false;
    bool m_lazyImageLoading = true;
    bool m_allowsMultipleSelection = true;
    bool m_selectionIncludesTitle = false;
    bool m_avoidEmptySelection = false;
    bool m_selectItemWhenShowingMenu = true;

    double m_itemWidth = 162;
    double m_imageWidth = 150;
    double m_interItemSpacing = 0;
    int m_numberOfRows = 0;
    int m_numberOfColumns = 1;
    int m_numberOfItems = 0;

    QList<int> m_selectedIndexes;
    int m_lastAddedIndex = -1;
    QPoint m_mouseDownPoint;
    int m_indexOfItemForMenu = noItem;
    bool m_hasWrittenDataToPasteboard = false;
    bool m_currentlyShowsDragDestination = false;
    int m_currentDragDestinationIndex = 0;

    QColor m_selectionColor;
    QColor m_selectionBorderColor;
    QColor m_backgroundColor = Qt::white;
    double m_selectionBorderThickness = 2.5;
    QFont m_titleFont;

    std::unordered_map<QString, QImage> m_imageCache;
    std::unordered_set<QString> m_loadingIDs;

    // Shared with the loader thread, under m_loadMutex.
    mutable std::mutex m_loadMutex;
    std::condition_variable m_loadCondition;
    std::deque<LoadRequest> m_loadQueue;
    int m_visibleFirst = 0;
    int m_visibleLast = 0;
    int m_thumbnailSize = 150;
    bool m_stopLoader = false;
    std::thread m_loader;
};
