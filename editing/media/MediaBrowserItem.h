#pragma once
// One tile of the media browser: a media link (relation) shown as its picture, film or sound over a
// badge band that names the kind of owner (person, family, event, source) with a short text about
// the owner. Tiles are made by the browser's rebuild, live until the next one and are owned by the
// view; a click opens the editor of the link's owner.
//
// Content (a thumbnail) is loaded behind the scenes by the view's loader (MediaBrowserView):
// prepareContent() runs on the main thread and reads what the decoding needs from the document;
// the decoding itself runs on a worker thread; setContent() takes the result back on the main
// thread. A tile's content can be dropped again (dropContent()) when the view's thumbnail budget
// is spent on tiles nearer the visible area.

#include <QDateTime>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QTextDocument>

#include <functional>
#include <memory>
#include <optional>

class BaseMedia;
class MediaBrowserPane;
class MediaContainer;
class MediaRelation;
class QPainter;

class MediaBrowserItem {
public:
    // Waiting for the loader; Pending on a service that calls back (ready); Loading on a worker;
    // Loaded (also when there is nothing to load, or nothing could be made).
    enum class ContentState { Waiting, Pending, Loading, Loaded };
    // Work to run off the main thread: it answers the thumbnail (null when none could be made).
    using Decode = std::function<QImage()>;
    // Called (on the main thread) when a tile's content is ready to be decoded later, for content
    // that comes from a service in the background (a video's poster frame).
    using Ready = std::function<void()>;

    static constexpr double tileSize = 200;
    static constexpr double badgeHeight = 80;

    MediaBrowserItem(MediaRelation *relation, MediaBrowserPane *pane);
    virtual ~MediaBrowserItem();

    MediaRelation *relation() const { return m_relation; }
    BaseMedia *media() const { return m_media; }
    MediaContainer *owner() const;
    // 0 person, 1 family, 2 event (person event, family event or fact), 3 source.
    int badgeType() const { return m_badgeType; }
    QRectF frame() const { return m_frame; }
    void setFrame(const QRectF &frame) { m_frame = frame; }
    bool checkPointInFrame(const QPointF &point) const { return m_frame.contains(point); }
    // Whole points between the tile's centre and the visible area's centre, horizontally plus
    // vertically.
    double distanceToView(const QRectF &visibleArea) const;
    int trackingRectTag() const { return m_trackingRectTag; }
    void setTrackingRectTag(int tag) { m_trackingRectTag = tag; }
    // The sort values; nullopt for owners without one.
    std::optional<QDateTime> dateForSorting() const;
    std::optional<QString> stringForSorting() const;
    // The tile's text, made once at creation.
    const QTextDocument &text() const { return m_text; }
    QString plainText() const { return m_text.toPlainText(); }

    ContentState contentState() const { return m_contentState; }
    void setContentState(ContentState state) { m_contentState = state; }
    // What the loader runs: the decoding of the tile's thumbnail, or an empty function when there is
    // nothing to decode: nothing to load, or not yet (the tile is then Pending, and ready is called
    // once it can be asked again). The base loads nothing.
    virtual Decode prepareContent(QObject *receiver, Ready ready);
    // The decoded thumbnail (null: none could be made, logged) on the main thread.
    virtual void setContent(const QImage &thumbnail);
    virtual void dropContent();
    // The bytes the tile's content takes; 0 without.
    virtual qsizetype contentCost() const { return 0; }

    // Draws the tile when the rectangle to draw meets its frame.
    virtual void drawWithClipRectHoveredSelected(QPainter &painter, const QRectF &clip, bool hovered,
                                                 bool selected) const;
    // Opens the owner's editor in the pane's path.
    virtual void itemClicked();

    // The badge image of a badge type.
    static QString badgeImageName(int badgeType);

protected:
    // The image of a tile fitted into the area above the band, drawn upright (and tilted when the
    // tilt is not 0) with a drop shadow or, hovered, a glow.
    void drawPicture(QPainter &painter, const QImage &image, double rotation, bool hovered) const;
    QSizeF thumbnailSize() const { return {m_frame.width() - 30, m_frame.height() - badgeHeight}; }
    MediaBrowserPane *pane() const { return m_pane; }
    // A new tilt between -7.5 and 7.5 degrees from the process's rand().
    static double randomRotation();

private:
    void generateText();

    MediaRelation *m_relation; // the context's
    BaseMedia *m_media;        // the context's
    int m_badgeType = 0;
    QRectF m_frame;
    int m_trackingRectTag = -1;
    QTextDocument m_text;
    MediaBrowserPane *m_pane; // not owned
    ContentState m_contentState = ContentState::Waiting;
};

// What the picture and video tiles share: a thumbnail, once loaded, drawn tilted by the tile's own
// angle (fixed at creation); the placeholder, upright, before.
class MediaBrowserItemWithThumbnail : public MediaBrowserItem {
public:
    MediaBrowserItemWithThumbnail(MediaRelation *relation, MediaBrowserPane *pane);

    const QImage &image() const { return m_image; }
    double rotation() const { return m_rotation; }

    void setContent(const QImage &thumbnail) override;
    void dropContent() override { m_image = QImage(); }
    qsizetype contentCost() const override { return m_image.sizeInBytes(); }
    void drawWithClipRectHoveredSelected(QPainter &painter, const QRectF &clip, bool hovered,
                                         bool selected) const override;

private:
    QImage m_image;
    double m_rotation;
};

// A picture tile: the picture's thumbnail (or only the region assigned to the owner).
class MediaBrowserItemPicture final : public MediaBrowserItemWithThumbnail {
public:
    MediaBrowserItemPicture(MediaRelation *relation, MediaBrowserPane *pane);
    bool onlyShowAssignments() const { return m_onlyShowAssignments; }
    Decode prepareContent(QObject *receiver, Ready ready) override;

private:
    bool m_onlyShowAssignments;
};

// A video tile: the poster frame's thumbnail.
class MediaBrowserItemVideo final : public MediaBrowserItemWithThumbnail {
public:
    using MediaBrowserItemWithThumbnail::MediaBrowserItemWithThumbnail;
    // Asks for the poster frame without waiting: while the service decodes it, the tile is Pending
    // and ready is called when the frame is known.
    Decode prepareContent(QObject *receiver, Ready ready) override;
};

// A sound tile: always the large sound icon, untilted.
class MediaBrowserItemAudio final : public MediaBrowserItem {
public:
    using MediaBrowserItem::MediaBrowserItem;
    void drawWithClipRectHoveredSelected(QPainter &painter, const QRectF &clip, bool hovered,
                                         bool selected) const override;
};
