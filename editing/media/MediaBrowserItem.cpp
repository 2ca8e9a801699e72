/*
 * Builds, sorts, loads and paints the tiles of the media browser. Construction fixes a tile's text
 * and badge from the link's owner, while the sort values are read from the owner at each call. A
 * thumbnail travels in three steps: prepareContent() collects bytes or a frame from the document
 * and returns a closure, the closure decodes them without touching model objects, and setContent()
 * stores the result for the next paint. Painting is layered: the base draws the badge band with
 * its text, then the subclasses add the picture or icon above it. Model pointers are not owned, so
 * they are tested with ManagedObject::isLive() before use.
 */
#include "editing/media/MediaBrowserItem.h"

#include "app/panes/PathPaneContainerController.h"
#include "drawing/GraphicsUtilities.h"
#include "editing/media/MediaBrowserPane.h"
#include "model/Fact.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/FunctionPaneDescription.h"
#include "model/MediaAudio.h"
#include "model/MediaContainer.h"
#include "model/MediaPicture.h"
#include "model/MediaRelation.h"
#include "model/MediaRelationAssignmentPicture.h"
#include "model/MediaVideo.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "model/Source.h"
#include "platform/appearance/RichTextBuilder.h"
#include "platform/images/Images.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QtDebug>

#include <cmath>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// Sizes in points of the screen, one to a pixel as everywhere in the program's drawing.
QTextCharFormat format(QFont font, int size)
{
    // A pixel size replaces whatever size the font came with, so a default QFont (used when there
    // is no pane) ends up at the same height.
    font.setPixelSize(size);
    QTextCharFormat chars;
    chars.setFont(font);
    // Set explicitly so that the text stays black on the badge image under a dark palette too.
    chars.setForeground(Qt::black);
    return chars;
}

// The size is rounded to whole pixels; a 200-point tile asks for 170 x 120.
QImage placeholder(const QSizeF &size)
{
    return Images::imageNamed(u"MediaBrowserPicturePlaceholder.png"_s, size.toSize());
}

// A soft shadow (or, white, a glow) under a rectangle in the painter's current transform.
void drawSoftShadow(QPainter &painter, const QRectF &rect, const QColor &colour, double blur,
                    const QPointF &offset)
{
    // Imitates a blur by stacking four rounded rectangles from the largest to the smallest, so
    // that the overlap grows denser towards the middle. With a blur of 15 they are 15, 11.25, 7.5
    // and 3.75 larger than the rectangle, and the outermost reaches 7.5 beyond each edge.
    painter.save();
    painter.setPen(Qt::NoPen);
    const int steps = 4;
    for (int i = steps; i >= 1; --i) {
        const double grow = blur * i / steps;
        QColor layer = colour;
        // Each layer gets a fifth of the colour's opacity, which keeps the stack lighter than the
        // colour itself: an alpha of 160 (about 0.63) gives 0.125 a layer and about 0.41 where all
        // four overlap.
        layer.setAlphaF(colour.alphaF() / (steps + 1));
        painter.setBrush(layer);
        painter.drawRoundedRect(rect.translated(offset).adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2),
                                grow / 2, grow / 2);
    }
    painter.restore();
}

} // namespace

MediaBrowserItem::MediaBrowserItem(MediaRelation *relation, MediaBrowserPane *pane)
    : m_relation(relation), m_media(relation ? relation->baseMedia() : nullptr), m_pane(pane)
{
    // The size matters from the start, because thumbnailSize() and the drawing derive from the
    // frame; the position is a placeholder until setFrame().
    m_frame = QRectF(0, 0, tileSize, tileSize);
    m_text.setDocumentMargin(0);
    // Needs the link for owner() and the pane for the fonts, both of which the initialiser list
    // has set by now.
    generateText();
}

MediaBrowserItem::~MediaBrowserItem() = default;

// Answers null when either the link or its container is gone. The dynamic_casts in the callers
// turn that null into a failed match, so they need no test of their own.
MediaContainer *MediaBrowserItem::owner() const
{
    MediaContainer *container = ManagedObject::isLive(m_relation) ? m_relation->mediaContainer() : nullptr;
    return ManagedObject::isLive(container) ? container : nullptr;
}

QString MediaBrowserItem::badgeImageName(int badgeType)
{
    switch (badgeType) {
    case 1:
        return u"MediaBrowserBadge_Families.png"_s;
    case 2:
        return u"MediaBrowserBadge_Events.png"_s;
    case 3:
        return u"MediaBrowserBadge_Sources.png"_s;
    default:
        return u"MediaBrowserBadge_Persons.png"_s;
    }
}

// Fills the document and, as a side effect, chooses the badge type. Without a live owner only the
// title is written and the badge type stays 0.
void MediaBrowserItem::generateText()
{
    RichTextBuilder builder(m_text);
    const QTextCharFormat bold12 = format(m_pane ? m_pane->boldFontOfSize(12) : QFont(), 12);
    const QTextCharFormat bold11 = format(m_pane ? m_pane->boldFontOfSize(11) : QFont(), 11);
    const QTextCharFormat normal9 = format(m_pane ? m_pane->normalFontOfSize(9) : QFont(), 9);
    if (ManagedObject::isLive(m_media) && !m_media->title().isEmpty())
        builder.appendStringWithAttributesAndLineBreakTruncateAfterCharacters(m_media->title(), bold12, true,
                                                                              20);
    MediaContainer *container = owner();
    if (auto *person = dynamic_cast<Person *>(container)) {
        m_badgeType = 0;
        builder.appendStringWithAttributesAndLineBreakTruncateAfterCharacters(person->fullName(), bold11,
                                                                              true, 22);
        const std::optional<QString> birth = person->birthDate();
        // A death date is shown only next to a birth date: both give "(1850 - 1912)", a birth
        // alone gives "1850", and a death alone adds no line.
        if (birth && !birth->isEmpty()) {
            const std::optional<QString> death = person->deathDate();
            const QString dates = death && !death->isEmpty() ? u"(%1 - %2)"_s.arg(*birth, *death) : *birth;
            builder.appendStringWithAttributesAndLineBreakTruncateAfterCharacters(dates, normal9, true, 30);
        }
    } else if (container) {
        // A container of none of these kinds keeps type 0, and with it the persons badge, but
        // still gets its description line.
        if (dynamic_cast<Family *>(container))
            m_badgeType = 1;
        else if (dynamic_cast<Event *>(container) || dynamic_cast<Fact *>(container))
            m_badgeType = 2;
        else if (dynamic_cast<Source *>(container))
            m_badgeType = 3;
        builder.appendStringWithAttributesAndLineBreakTruncateAfterCharacters(container->objectDescription(),
                                                                              bold11, true, 45);
    }
    // Centred over its whole length.
    QTextCursor cursor(&m_text);
    // The selection has to span the document, since mergeBlockFormat() changes only the blocks the
    // cursor covers; merging leaves their other block settings alone.
    cursor.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.mergeBlockFormat(centred);
}

// Each axis is cut to whole points before the two are added. A tile centred at (100, 100) with the
// visible centre at (350.7, 180.2) gives 250 + 80 = 330.
double MediaBrowserItem::distanceToView(const QRectF &visibleArea) const
{
    const QPointF tile = m_frame.center();
    const QPointF view = visibleArea.center();
    return std::abs(std::trunc(tile.x() - view.x())) + std::abs(std::trunc(tile.y() - view.y()));
}

std::optional<QDateTime> MediaBrowserItem::dateForSorting() const
{
    // Turns an invalid date into nullopt, so that callers meet a single form of "no date".
    const auto valid = [](const QDateTime &date) -> std::optional<QDateTime> {
        return date.isValid() ? std::optional<QDateTime>(date) : std::nullopt;
    };
    MediaContainer *container = owner();
    if (auto *person = dynamic_cast<Person *>(container))
        return valid(person->birthDateAsDate());
    if (auto *family = dynamic_cast<Family *>(container)) {
        // A family takes the first date known, in the order marriage, man's birth, woman's birth.
        // With no marriage date and a man born in 1850, it sorts under 1850.
        if (const QDateTime marriage = family->marriageDateAsDate(); marriage.isValid())
            return marriage;
        if (Person *man = family->man(); ManagedObject::isLive(man) && man->birthDateAsDate().isValid())
            return man->birthDateAsDate();
        if (Person *woman = family->woman(); ManagedObject::isLive(woman))
            return valid(woman->birthDateAsDate());
        return std::nullopt;
    }
    if (auto *event = dynamic_cast<Event *>(container))
        return valid(event->dateAsDate());
    if (auto *source = dynamic_cast<Source *>(container))
        return valid(source->dateAsDate());
    // Reached without a live owner and for owners that match no branch above.
    return std::nullopt;
}

std::optional<QString> MediaBrowserItem::stringForSorting() const
{
    // A person who is no longer live gives nullopt, which stays distinct from a live person with
    // an empty name.
    const auto nameOf = [](const Person *person) -> std::optional<QString> {
        return ManagedObject::isLive(person) ? std::optional<QString>(person->fullName()) : std::nullopt;
    };
    MediaContainer *container = owner();
    if (auto *person = dynamic_cast<Person *>(container))
        return nameOf(person);
    if (auto *family = dynamic_cast<Family *>(container))
        return nameOf(family->representativePerson());
    // The two event kinds are tested separately because they reach their person by different ways:
    // directly, or through the family's representative person.
    if (auto *event = dynamic_cast<PersonEvent *>(container))
        return nameOf(event->person());
    if (auto *event = dynamic_cast<FamilyEvent *>(container)) {
        Family *family = event->family();
        return ManagedObject::isLive(family) ? nameOf(family->representativePerson()) : std::nullopt;
    }
    if (auto *source = dynamic_cast<Source *>(container))
        return source->title();
    return std::nullopt;
}

// Sound tiles inherit this, so their icon involves no decoding.
MediaBrowserItem::Decode MediaBrowserItem::prepareContent(QObject *, Ready)
{
    return {};
}

void MediaBrowserItem::setContent(const QImage &) {}

void MediaBrowserItem::dropContent() {}

void MediaBrowserItem::itemClicked()
{
    MediaContainer *container = owner();
    PathPaneContainerController *path = m_pane ? m_pane->pathPaneContainerController() : nullptr;
    if (!container || !path)
        return;
    // An owner may have no editor description; the click then does nothing.
    if (std::shared_ptr<FunctionPaneDescription> description = container->objectEditFunctionPaneDescription())
        path->appendFunctionPaneWithFunctionPaneDescription(description);
}

// Draws only the badge band and its text. Overrides call it first and then paint their picture
// above the band.
void MediaBrowserItem::drawWithClipRectHoveredSelected(QPainter &painter, const QRectF &clip, bool hovered,
                                                       bool) const
{
    if (!clip.intersects(m_frame))
        return;
    // The band is the lowest 80 points of the frame: for a tile at (0, 0) of 200 x 200 it starts
    // at y = 120.
    const QRectF band(m_frame.x(), m_frame.bottom() - badgeHeight, m_frame.width(), badgeHeight);
    painter.save();
    if (hovered)
        drawSoftShadow(painter, band, QColor(255, 255, 255, 230), 15, {0, 0});
    else
        drawSoftShadow(painter, band, QColor(0, 0, 0, 160), 6, {2, 2});
    painter.drawImage(band, Images::imageNamed(badgeImageName(m_badgeType), band.size().toSize()));
    // The text inside the band, 15 points in from every side.
    const QRectF textArea = band.adjusted(15, 15, -15, -15);
    // The text layout draws from its own origin, so the painter moves to the text's corner. For
    // the tile above that is (15, 135), with 170 x 50 points for the text.
    painter.translate(textArea.topLeft());
    // Intersecting keeps the clip the caller may have set; replacing it would let text paint
    // outside the area being redrawn. Lines below the text area are cut off.
    painter.setClipRect(QRectF(QPointF(0, 0), textArea.size()), Qt::IntersectClip);
    // Setting the width lays the document out again but leaves its text alone, hence the cast in a
    // const method. It must come before drawing, because centring needs a width to centre in.
    QTextDocument *text = const_cast<QTextDocument *>(&m_text);
    text->setTextWidth(textArea.width());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    text->documentLayout()->draw(&painter, context);
    painter.restore();
}

void MediaBrowserItem::drawPicture(QPainter &painter, const QImage &image, double rotation,
                                   bool hovered) const
{
    if (image.isNull())
        return;
    const QRectF area(m_frame.x(), m_frame.y(), m_frame.width(), m_frame.height() - badgeHeight);
    const QRectF R = GraphicsUtilities::fittedRectInBounds(area, QSizeF(image.size()));
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    // With the origin at the picture's middle, the tilt turns it about its own centre instead of
    // the tile's corner.
    painter.translate(R.center());
    if (rotation != 0)
        painter.rotate(-rotation); // positive tilts turn counter-clockwise, as on the screen's y upward
    const QRectF centred(-R.width() / 2, -R.height() / 2, R.width(), R.height());
    // Drawn after the rotation, so the shadow and its offset tilt together with the picture.
    if (hovered)
        drawSoftShadow(painter, centred, QColor(255, 255, 255, 230), 10, {0, 0});
    else
        drawSoftShadow(painter, centred, QColor(0, 0, 0, 170), 15, {3, 3});
    painter.drawImage(centred, image);
    painter.restore();
}

double MediaBrowserItem::randomRotation()
{
    // The divisor is 2^31: a rand() of 0 gives 7.5 degrees and 1073741824 gives 0, while -7.5
    // itself is not reached.
    return 7.5 - 15.0 * (double(std::rand()) / 2147483648.0);
}

// Tiles with a thumbnail.

MediaBrowserItemWithThumbnail::MediaBrowserItemWithThumbnail(MediaRelation *relation, MediaBrowserPane *pane)
    : MediaBrowserItem(relation, pane), m_rotation(randomRotation())
{
}

// A null thumbnail is stored as well, which leaves the tile on its placeholder.
void MediaBrowserItemWithThumbnail::setContent(const QImage &thumbnail)
{
    m_image = thumbnail;
    if (m_image.isNull() && ManagedObject::isLive(media()))
        qWarning().noquote() << "could not load picture" << media()->objectDescription();
}

void MediaBrowserItemWithThumbnail::drawWithClipRectHoveredSelected(QPainter &painter, const QRectF &clip,
                                                                    bool hovered, bool selected) const
{
    // Repeated from the base, whose own test returns only from the base and would not keep the
    // picture from being drawn.
    if (!clip.intersects(frame()))
        return;
    MediaBrowserItem::drawWithClipRectHoveredSelected(painter, clip, hovered, selected);
    // The tilt appears together with the thumbnail, and dropContent() brings the upright
    // placeholder back.
    if (m_image.isNull())
        drawPicture(painter, placeholder(thumbnailSize()), 0, hovered);
    else
        drawPicture(painter, m_image, m_rotation, hovered);
}

// Pictures.

MediaBrowserItemPicture::MediaBrowserItemPicture(MediaRelation *relation, MediaBrowserPane *pane)
    : MediaBrowserItemWithThumbnail(relation, pane),
      m_onlyShowAssignments(pane && pane->valueForKey(u"onlyShowAssignments"_s).toBool())
{
}

MediaBrowserItem::Decode MediaBrowserItemPicture::prepareContent(QObject *, Ready)
{
    auto *picture = dynamic_cast<MediaPicture *>(media());
    // Answers a decoder that yields a null image, not an empty function, which would mean there is
    // nothing to decode yet or at all.
    if (!ManagedObject::isLive(picture))
        return [] { return QImage(); };
    // Read on the main thread (the document's), decoded on a worker.
    const QByteArray bytes = picture->pictureData();
    QRectF region;
    if (m_onlyShowAssignments && ManagedObject::isLive(relation())) {
        if (auto *assignment =
                dynamic_cast<const MediaRelationAssignmentPicture *>(relation()->mediaRelationAssignment());
            ManagedObject::isLive(assignment)) {
            // An assignment without a positive width and height is ignored, and the region stays
            // empty.
            const QRectF rect = assignment->rect();
            if (rect.width() > 0 && rect.height() > 0)
                region = rect;
        }
    }
    const QSizeF size = thumbnailSize();
    // The captures are values and include neither the tile nor a model object, so the worker does
    // not depend on their lifetime.
    return [bytes, region, size] {
        QImage thumbnail = MediaPicture::pictureDataDecodedFittingInSize(bytes, size, region);
        if (thumbnail.isNull()) // a PDF or a Photoshop file: decoded whole
            thumbnail = MediaPicture::thumbnailOfPictureFittingInSize(
                MediaPicture::imageFromPictureData(bytes), size);
        return thumbnail;
    };
}

// Videos.

MediaBrowserItem::Decode MediaBrowserItemVideo::prepareContent(QObject *receiver, Ready ready)
{
    auto *video = dynamic_cast<MediaVideo *>(media());
    if (!ManagedObject::isLive(video))
        return [] { return QImage(); };
    if (!video->isPosterFrameKnown()) {
        // The service decodes the frame in the background and hands it to `ready`: the placeholder
        // answered now is not wanted. No event loop runs here meanwhile.
        (void)video->posterFrameOrPlaceholder(receiver, std::move(ready));
        // Tested again because the frame may have become known during the call; decoding then goes
        // ahead at once.
        if (!video->isPosterFrameKnown()) {
            // Pending is what tells the empty function returned here from the one that means
            // nothing to load.
            setContentState(ContentState::Pending);
            return {};
        }
    }
    // Taken from the video here on the main thread; the worker gets only the image and the size.
    const QImage frame = video->posterFrame();
    const QSizeF size = thumbnailSize();
    return [frame, size] { return MediaPicture::thumbnailOfPictureFittingInSize(frame, size); };
}

// Sounds.

void MediaBrowserItemAudio::drawWithClipRectHoveredSelected(QPainter &painter, const QRectF &clip,
                                                            bool hovered, bool selected) const
{
    if (!clip.intersects(frame()))
        return;
    MediaBrowserItem::drawWithClipRectHoveredSelected(painter, clip, hovered, selected);
    // Fetched at each paint and not kept in the tile, so contentCost() stays 0 and there is
    // nothing to drop.
    drawPicture(painter, Images::imageNamed(u"MediaAudioLargeIcon.png"_s, thumbnailSize().toSize()), 0,
                hovered);
}
