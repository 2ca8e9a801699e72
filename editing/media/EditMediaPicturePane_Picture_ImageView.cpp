/*
 * Draws a picture at a chosen zoom with the regions that link parts of it to containers, and lets
 * the user select, move, resize and delete them. Three coordinate systems meet here: pixels of the
 * image, points of the scrollable frame (y downward), and fractions of the picture (y upward), in
 * which regions are stored. Mouse positions go from viewport to frame to fraction, and drawing
 * goes the opposite way. Regions are changed only in the model, whose observers trigger the
 * repaint. Each drag is enclosed in one undo group, which every way of ending the drag has to
 * close.
 */
#include "editing/media/EditMediaPicturePane_Picture_ImageView.h"

#include "drawing/BezierPathAdditions.h"
#include "drawing/GraphicsUtilities.h"
#include "editing/media/MediaEditingUtilities.h"
#include "model/MediaContainer.h"
#include "model/MediaPicture.h"
#include "model/MediaRelation.h"
#include "model/MediaRelationAssignmentPicture.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/UndoManager.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// These bounds hold for the zoom buttons, for fitting and for the PDF view. From 1.0 it takes five
// doublings or five halvings to reach one of them.
constexpr double minimumScaling = 1.0 / 32.0;
constexpr double maximumScaling = 32.0;
// In fractions, so a region cannot be dragged smaller than a hundredth of the picture's side.
constexpr double minimumRegionSize = 0.01;
// Stands for "no region". Its negative size is what painting, label and hit tests look for, so a
// replacement would need a width and height of zero or less too.
const QRectF noRect(-1, -1, -1, -1);

// The one way from a link to its region. It gives null for a deleted link, a link without a
// region, an assignment of another type and a deleted assignment, so callers need a single test.
MediaRelationAssignmentPicture *assignmentOf(const MediaRelation *relation)
{
    if (!ManagedObject::isLive(relation))
        return nullptr;
    auto *assignment = dynamic_cast<MediaRelationAssignmentPicture *>(relation->mediaRelationAssignment());
    return ManagedObject::isLive(assignment) ? assignment : nullptr;
}

// The corner of a sector of a frame rectangle (y downward): 0 lower-left … 3 upper-left.
QPointF cornerOfFrameRect(const QRectF &rect, int sector)
{
    // The numbering has to agree with cornerOfFractionRect: a click is matched against these
    // corners, but the drag is computed from the fraction corners.
    switch (sector) {
    case 0:
        return {rect.left(), rect.bottom()};
    case 1:
        return {rect.right(), rect.bottom()};
    case 2:
        return {rect.right(), rect.top()};
    case 3:
        return {rect.left(), rect.top()};
    default:
        return {-1, -1};
    }
}

// The same corner in fractions (y upward).
QPointF cornerOfFractionRect(const QRectF &rect, int sector)
{
    // Here y() is the lower edge, so the upper corners add the height. For a region at (0.2, 0.3)
    // sized 0.4 by 0.5, sector 2 is (0.6, 0.8).
    switch (sector) {
    case 0:
        return {rect.x(), rect.y()};
    case 1:
        return {rect.x() + rect.width(), rect.y()};
    case 2:
        return {rect.x() + rect.width(), rect.y() + rect.height()};
    case 3:
        return {rect.x(), rect.y() + rect.height()};
    default:
        return rect.topLeft();
    }
}

// A soft drop shadow under a rectangle: a few widening translucent layers.
void drawShadow(QPainter &painter, const QRectF &rect, const QPointF &offset, int blur, int alpha)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    // A blur of 7 gives 3 layers that grow by 7, about 4.7 and about 2.3, each with alpha 190 / 4
    // = 47. They overlap towards the middle, which makes the edge fade. At least one layer is
    // drawn, so the divisions never meet zero.
    const int steps = std::max(1, blur / 2);
    for (int i = steps; i >= 1; --i) {
        const double grow = blur * double(i) / steps;
        painter.setBrush(QColor(0, 0, 0, alpha / (steps + 1)));
        painter.drawRoundedRect(rect.translated(offset).adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2),
                                grow / 2, grow / 2);
    }
    painter.restore();
}

} // namespace

EditMediaPicturePane_Picture_ImageView::EditMediaPicturePane_Picture_ImageView(MediaPicture *picture,
                                                                               QImage decoded,
                                                                               QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setFocusPolicy(Qt::StrongFocus); // Delete reaches the view
    m_mediaPicture = ManagedObject::isLive(picture) ? picture : nullptr;
    m_context = m_mediaPicture ? m_mediaPicture->context() : nullptr;
    // The image decoded by the caller is used when there is one. Without a picture it is ignored
    // and the view stays empty.
    if (m_mediaPicture)
        m_image = decoded.isNull() ? m_mediaPicture->picture() : std::move(decoded);
    // Needs the picture and the context set above, since it returns without observing when either
    // is missing.
    observe();
    updateFrameSize();
}

EditMediaPicturePane_Picture_ImageView::~EditMediaPicturePane_Picture_ImageView()
{
    // A group left open would take in later, unrelated changes. The observers go next, because
    // their handlers refer to this view.
    endDrag();
    stopObserving();
}

double EditMediaPicturePane_Picture_ImageView::clampedScaling(double scaling)
{
    // Catches zero, negative, infinite and undefined values before the clamp, which would let an
    // undefined value through. Otherwise 64 becomes 32 and 0.01 becomes 1/32.
    if (!std::isfinite(scaling) || scaling <= 0)
        return 1.0;
    return std::clamp(scaling, minimumScaling, maximumScaling);
}

void EditMediaPicturePane_Picture_ImageView::setMediaPicture(MediaPicture *picture)
{
    m_mediaPicture = ManagedObject::isLive(picture) ? picture : nullptr;
    m_image = m_mediaPicture ? m_mediaPicture->picture() : QImage();
    // The reduced copy is keyed by zoom alone. Without this reset an edited picture at an
    // unchanged zoom would still be painted from the old pixels.
    m_scaledImage = QImage();
    m_scaledImageScaling = 0;
    updateFrameSize();
}

MediaRelationAssignmentPicture *EditMediaPicturePane_Picture_ImageView::selectedAssignment() const
{
    // All uses of the selection read it through here, so a region deleted elsewhere, for instance
    // by an undo, counts as not selected.
    return ManagedObject::isLive(m_selectedAssignment) ? m_selectedAssignment : nullptr;
}

// Observing the model.

void EditMediaPicturePane_Picture_ImageView::observe()
{
    // Starts from nothing each time, so that calling it again, as its own handlers do, never
    // registers a handler twice.
    stopObserving();
    if (!m_context || !ManagedObject::isLive(m_mediaPicture))
        return;
    const auto add = [this](ManagedObject *object, const QString &key, auto handler) {
        m_observerTokens.append(m_context->addObserver(object, key, handler));
    };
    // A link added or removed: observe the links anew.
    add(m_mediaPicture, u"mediaContainerRelations"_s, [this](ManagedObject *, const QString &) {
        observe();
        viewport()->update();
    });
    // New bytes (an edited picture): reload at the current zoom.
    add(m_mediaPicture, u"pictureData"_s,
        [this](ManagedObject *, const QString &) { setMediaPicture(m_mediaPicture); });
    for (MediaRelation *relation : m_mediaPicture->mediaContainerRelations()) {
        if (!ManagedObject::isLive(relation))
            continue;
        // Painting and hit testing run over this list and not over the model, so a link becomes
        // visible only once it has been observed.
        m_observedRelations.append(relation);
        add(relation, u"mediaRelationAssignment"_s, [this](ManagedObject *, const QString &) {
            observe(); // the new region's rectangle is observed too
            viewport()->update();
        });
        // The rectangle itself: an undo or a change elsewhere redraws.
        if (MediaRelationAssignmentPicture *assignment = assignmentOf(relation))
            add(assignment, u"rectData"_s,
                [this](ManagedObject *, const QString &) { viewport()->update(); });
    }
}

void EditMediaPicturePane_Picture_ImageView::stopObserving()
{
    // When the context is gone there is nothing left to unregister from, and the tokens are merely
    // forgotten.
    if (m_context) {
        for (const quint64 token : std::as_const(m_observerTokens))
            m_context->removeObserver(token);
    }
    m_observerTokens.clear();
    m_observedRelations.clear();
}

// Geometry.

QSizeF EditMediaPicturePane_Picture_ImageView::scaledSize() const
{
    // An image of 4000 by 3000 at a zoom of 0.25 gives 1000 by 750. The result is not rounded, so
    // positions stay exact.
    return QSizeF(m_image.size()) * m_scaling;
}

QSize EditMediaPicturePane_Picture_ImageView::frameSize() const
{
    // The frame is never smaller than the viewport. The 1000 by 750 picture in a viewport of 800
    // by 800 gives a frame of 1000 by 800.
    const QSizeF scaled = scaledSize();
    const QSize view = viewport()->size();
    return {std::max(int(std::ceil(scaled.width())), view.width()),
            std::max(int(std::ceil(scaled.height())), view.height())};
}

QRectF EditMediaPicturePane_Picture_ImageView::pictureRect() const
{
    const QSizeF scaled = scaledSize();
    const QSize frame = frameSize();
    // Each axis is centred separately when there is room. In that 1000 by 800 frame the picture
    // starts at (0, 25).
    const double x = scaled.width() < frame.width() ? (frame.width() - scaled.width()) / 2 : 0;
    const double y = scaled.height() < frame.height() ? (frame.height() - scaled.height()) / 2 : 0;
    return {QPointF(x, y), scaled};
}

QPointF EditMediaPicturePane_Picture_ImageView::frameOrigin() const
{
    // Adding this to a frame point gives a viewport point, and subtracting it goes back. Scrolled
    // by 200, the viewport position 50 is frame position 250.
    return {-double(horizontalScrollBar()->value()), -double(verticalScrollBar()->value())};
}

QRectF EditMediaPicturePane_Picture_ImageView::visibleImageRect() const
{
    if (m_image.isNull() || m_scaling <= 0)
        return {};
    // Takes the overlap of viewport and picture in frame points and divides it by the zoom. At
    // 0.25, scrolled by 200, the visible part (200, 25, 800, 750) becomes the pixels (800, 0,
    // 3200, 3000).
    const QRectF picture = pictureRect();
    const QRectF visible(-frameOrigin(), QSizeF(viewport()->size()));
    const QRectF shown = visible.intersected(picture);
    if (shown.isEmpty())
        return {};
    return {(shown.topLeft() - picture.topLeft()) / m_scaling, shown.size() / m_scaling};
}

QRectF EditMediaPicturePane_Picture_ImageView::rectForMediaRelatationAssignment(
    const MediaRelationAssignmentPicture *assignment) const
{
    if (!ManagedObject::isLive(assignment))
        return noRect;
    const QRectF r = assignment->rect();
    // Written as a negated test so that an undefined size is refused as well as an empty one.
    if (!(r.width() > 0 && r.height() > 0))
        return noRect;
    // The vertical flip needs the height too, because the upper edge in the frame is y plus height
    // in fractions. With the picture at (0, 25) sized 1000 by 750, the region (0.2, 0.3, 0.4, 0.5)
    // lands at (200, 175) sized 400 by 375.
    const QRectF P = pictureRect();
    const QSizeF S = P.size();
    // Stored from the lower-left corner upward; frame points go downward.
    return {P.x() + r.x() * S.width(), P.y() + (1.0 - r.y() - r.height()) * S.height(), r.width() * S.width(),
            r.height() * S.height()};
}

QRectF EditMediaPicturePane_Picture_ImageView::rectForSectorAndMediaRelatationAssignment(
    int sector, const MediaRelationAssignmentPicture *assignment) const
{
    if (sector < 0 || sector > 3)
        return {-17, -17, 32, 32};
    const QPointF corner = cornerOfFrameRect(rectForMediaRelatationAssignment(assignment), sector);
    // The grab area is 32 points wide at every zoom, so the squares of a small region overlap.
    return {corner.x() - 16, corner.y() - 16, 32, 32};
}

QPointF EditMediaPicturePane_Picture_ImageView::fractionOfFramePoint(const QPointF &point) const
{
    // The inverse of the conversion above: frame point (200, 550) in a picture from 25 to 775
    // gives (0.2, 0.3), the region's lower-left corner. Points outside the picture give values
    // below 0 or above 1, which are not limited here.
    const QRectF P = pictureRect();
    if (P.width() <= 0 || P.height() <= 0)
        return {};
    return {(point.x() - P.x()) / P.width(), (P.bottom() - point.y()) / P.height()};
}

bool EditMediaPicturePane_Picture_ImageView::drawsLabelForAssignment(
    const MediaRelationAssignmentPicture *assignment) const
{
    const QRectF R = rectForMediaRelatationAssignment(assignment);
    // Too narrow for a readable label. A null or deleted assignment has a width of -1 and also
    // leaves here, which is why it can be dereferenced below.
    if (R.width() <= 32)
        return false;
    const MediaRelation *relation = assignment->mediaRelation();
    const MediaContainer *container = ManagedObject::isLive(relation) ? relation->mediaContainer() : nullptr;
    return ManagedObject::isLive(container) && !container->objectDescription().isEmpty();
}

// Zoom and frame.

void EditMediaPicturePane_Picture_ImageView::setScaling(double scaling)
{
    // A zoom chosen directly ends the automatic fitting, so a later resize no longer overrides it.
    m_scaleToFit = false;
    const double clamped = clampedScaling(scaling);
    // The picture point in the middle of the visible area stays there.
    const QRectF visible = visibleImageRect();
    // Has to be worked out while the old zoom still applies. When nothing of the picture is
    // visible, its middle is used.
    const QPointF centre =
        visible.isEmpty() ? QPointF(m_image.width() / 2.0, m_image.height() / 2.0) : visible.center();
    m_scaling = clamped;
    // The scroll ranges must fit the new zoom before the values are set, because a scroll bar cuts
    // a value to its current range.
    updateFrameSize();
    if (!m_image.isNull()) {
        const QRectF P = pictureRect();
        // Puts the kept point back in the middle: pixel 2000 at a zoom of 0.5 in a viewport 800
        // wide gives 1000 - 400 = 600.
        horizontalScrollBar()->setValue(
            int(std::lround(P.x() + centre.x() * m_scaling - viewport()->width() / 2.0)));
        verticalScrollBar()->setValue(
            int(std::lround(P.y() + centre.y() * m_scaling - viewport()->height() / 2.0)));
    }
    viewport()->update();
}

void EditMediaPicturePane_Picture_ImageView::scaleToFit()
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    // The view's whole size, not what the scroll bars leave: at 95 % no scroll bar is needed.
    const double wr = double(width()) / m_image.width();
    const double hr = double(height()) / m_image.height();
    // The tighter side decides. A 4000 by 3000 image in a view of 800 by 800 gives the ratios 0.2
    // and about 0.27, so the zoom becomes 0.19 and the picture 760 by 570.
    setScaling(std::min(wr, hr) * 0.95);
    // Set after setScaling, which clears it. While it holds, every resize fits the picture again.
    m_scaleToFit = true;
}

void EditMediaPicturePane_Picture_ImageView::updateFrameSize()
{
    const QSize frame = frameSize();
    const QSize view = viewport()->size();
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setPageStep(view.height());
    // The range is what the viewport cannot show: a frame of 1000 in a viewport of 800 scrolls
    // from 0 to 200, and one that fits has an empty range.
    horizontalScrollBar()->setRange(0, std::max(0, frame.width() - view.width()));
    verticalScrollBar()->setRange(0, std::max(0, frame.height() - view.height()));
    viewport()->update();
}

void EditMediaPicturePane_Picture_ImageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (m_scaleToFit)
        scaleToFit();
    else
        updateFrameSize();
}

void EditMediaPicturePane_Picture_ImageView::scrollContentsBy(int, int)
{
    viewport()->update();
}

// Drawing.

void EditMediaPicturePane_Picture_ImageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.setClipRegion(event->region());
    // Everything below, regions included, is drawn in frame points. The scroll position enters
    // only here.
    painter.translate(frameOrigin());
    if (!m_image.isNull()) {
        const QRectF P = pictureRect();
        const QSize frame = frameSize();
        // The shadow needs free space beside the picture. When the picture fills the frame on both
        // axes it would be hidden.
        if (P.width() < frame.width() || P.height() < frame.height())
            drawShadow(painter, P, QPointF(3, 3), 7, 190);
        const QRectF source = visibleImageRect();
        if (!source.isEmpty()) {
            if (m_scaling < 1.0) {
                // Smoothly scaled once per zoom, so that a repaint during a drag is a copy.
                if (m_scaledImageScaling != m_scaling || m_scaledImage.isNull()) {
                    // A very thin picture could round to zero at a small zoom, and a null image
                    // cannot be painted on, so each side has at least one pixel.
                    const QSize size(std::max(1, int(std::lround(P.width()))),
                                     std::max(1, int(std::lround(P.height()))));
                    // Sampled (as a smooth transform paints), not averaged: a few milliseconds
                    // for 24 megapixels.
                    m_scaledImage = QImage(size, QImage::Format_ARGB32_Premultiplied);
                    // A new image starts with undefined content, which would show through where
                    // the picture is transparent.
                    m_scaledImage.fill(Qt::transparent);
                    QPainter scaler(&m_scaledImage);
                    scaler.setRenderHint(QPainter::SmoothPixmapTransform);
                    scaler.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), m_image);
                    m_scaledImageScaling = m_scaling;
                }
                painter.drawImage(P.topLeft(), m_scaledImage);
            } else {
                // Whole source pixels of the visible part, so that it lines up with the transform.
                const QRectF pixels(std::floor(source.left()), std::floor(source.top()),
                                    std::ceil(source.right()) - std::floor(source.left()),
                                    std::ceil(source.bottom()) - std::floor(source.top()));
                painter.save();
                painter.translate(P.topLeft());
                painter.scale(m_scaling, m_scaling);
                // The painter does the enlarging, so the same rectangle serves as source and
                // target. A visible strip from 10.4 to 20.2 is drawn from pixel 10 up to 21, and
                // the cost depends on the visible part only.
                painter.drawImage(pixels, m_image, pixels);
                painter.restore();
            }
        }
    }
    drawMediaRelationAssignments(painter);
}

void EditMediaPicturePane_Picture_ImageView::drawMediaRelationAssignments(QPainter &painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QFont labelFont = font();
    labelFont.setBold(true);
    labelFont.setPixelSize(10);
    const QColor selectedColour = palette().color(QPalette::Highlight);
    for (const MediaRelation *relation : std::as_const(m_observedRelations)) {
        const MediaRelationAssignmentPicture *assignment = assignmentOf(relation);
        if (!assignment)
            continue;
        const QRectF R = rectForMediaRelatationAssignment(assignment);
        // Also skips links whose region has no usable rectangle, for which noRect was returned.
        if (R.width() <= -1 || R.height() <= -1 || R.width() <= 0 || R.height() <= 0)
            continue;
        const bool selected = assignment == selectedAssignment();
        const QPainterPath outline = BezierPathAdditions::pathWithRect(R, 10);
        // Dashes of 4 on, 4 off at a line width of 3 (Qt counts dashes in line widths).
        QPen pen(QColor(0, 0, 0, 190), 3);
        pen.setDashPattern({4.0 / 3.0, 4.0 / 3.0});
        painter.setBrush(Qt::NoBrush);
        painter.setPen(pen);
        // The dark copy lies two points off under the coloured line, which keeps the dashes
        // visible on light pictures.
        painter.drawPath(outline.translated(2, 2));
        pen.setColor(selected ? selectedColour : QColor(Qt::white));
        painter.setPen(pen);
        painter.drawPath(outline);

        if (drawsLabelForAssignment(assignment)) {
            // Link and container need no test here, because drawsLabelForAssignment has just
            // checked both.
            const QString text = assignment->mediaRelation()->mediaContainer()->objectDescription();
            // The label is 14 high and ends 8 above the region, so for a region starting at 175 it
            // covers 153 to 167.
            const QRectF box(R.x(), R.y() - 8 - 14, R.width(), 14);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 128));
            painter.drawPath(BezierPathAdditions::pathWithRect(box, 5));
            painter.setFont(labelFont);
            painter.setPen(Qt::white);
            const QRectF textRect = box.adjusted(4, 0, -4, 0);
            const QString shown =
                QFontMetricsF(labelFont).elidedText(text, Qt::ElideMiddle, std::max(0.0, textRect.width()));
            painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, shown);
        }
        if (selected) {
            for (int sector : {0, 3, 2, 1})
                MediaEditingUtilities::drawHandleAtPoint(painter, cornerOfFrameRect(R, sector));
        }
    }
    painter.restore();
}

QRectF EditMediaPicturePane_Picture_ImageView::invalidationRect(
    const MediaRelationAssignmentPicture *assignment) const
{
    const QRectF R = rectForMediaRelatationAssignment(assignment);
    // The margin has to cover all that is drawn around a region. The label reaches 22 above the
    // upper edge, hence the larger vertical margin; the sides need room for outline, shadow and
    // handles.
    return R.adjusted(-10, -30, 10, 30);
}

void EditMediaPicturePane_Picture_ImageView::invalidate(const QRectF &frameRect)
{
    if (frameRect.isEmpty())
        return;
    // Converts to viewport points and rounds outward, with a little extra for smoothed edges that
    // would otherwise leave traces.
    viewport()->update(frameRect.translated(frameOrigin()).toAlignedRect().adjusted(-2, -2, 3, 3));
}

// Editing.

void EditMediaPicturePane_Picture_ImageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // A drag whose release never arrived still has its undo group open. It is closed before a new
    // one can begin.
    endDrag();
    // The old selection is repainted before it is forgotten, or its handles would remain on the
    // screen.
    if (MediaRelationAssignmentPicture *selected = selectedAssignment())
        invalidate(invalidationRect(selected));
    const QPointF p = event->position() - frameOrigin();
    const QPointF fraction = fractionOfFramePoint(p);
    // A click that hits no region therefore clears the selection.
    m_selectedAssignment = nullptr;
    for (const MediaRelation *relation : std::as_const(m_observedRelations)) {
        MediaRelationAssignmentPicture *assignment = assignmentOf(relation);
        if (!assignment)
            continue;
        const QRectF R = rectForMediaRelatationAssignment(assignment);
        // Ten points around the region count as a hit, so that a handle can also be grabbed
        // outside the corner. Where regions overlap, the first in the list takes the click.
        if (R.width() <= 0 || !R.adjusted(-10, -10, 10, 10).contains(p))
            continue;
        m_selectedAssignment = assignment;
        invalidate(invalidationRect(assignment));
        const QRectF r = assignment->rect();
        m_clickedSector = MediaEditingUtilities::moveSector;
        // Remembers where in the region it was grabbed, so that it does not jump to the pointer.
        // Grabbed at (0.35, 0.5), a region at (0.2, 0.3) has the offset (0.15, 0.2); with the
        // pointer at (0.45, 0.5) its corner goes to (0.3, 0.3).
        m_clickDelta = fraction - r.topLeft();
        // A corner takes precedence over moving, and the offset is then measured from that corner.
        // Where the squares of a small region overlap, the lowest sector number wins.
        for (int sector = 0; sector < 4; ++sector) {
            if (rectForSectorAndMediaRelatationAssignment(sector, assignment).contains(p)) {
                m_clickedSector = sector;
                m_clickDelta = fraction - cornerOfFractionRect(r, sector);
                break;
            }
        }
        // Every step of the drag that follows is one undo step together.
        if (m_context && m_context->undoManager()) {
            m_context->undoManager()->beginUndoGrouping();
            // Tells endDrag that a group is open. Without an undo manager it stays false and the
            // drag works without grouping.
            m_dragGroupOpen = true;
        }
        break;
    }
    event->accept();
}

void EditMediaPicturePane_Picture_ImageView::mouseMoveEvent(QMouseEvent *event)
{
    MediaRelationAssignmentPicture *assignment = selectedAssignment();
    if (!assignment || !(event->buttons() & Qt::LeftButton) || m_scaling <= 0) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    // The area is repainted twice: here where the region was, and after the change where it is
    // now.
    invalidate(invalidationRect(assignment));
    const QPointF q = fractionOfFramePoint(event->position() - frameOrigin()) - m_clickDelta;
    // Works in fractions, hence the 1 by 1 for the picture and a minimum size given as a fraction.
    // The result starts from the region's current rectangle, not from the one at the press.
    const QRectF moved =
        MediaEditingUtilities::dragRect(assignment->rect(), m_clickedSector, q, 1, 1, minimumRegionSize);
    // A movement that changes nothing is not written, so the model and its observers are left
    // alone.
    if (moved != assignment->rect())
        assignment->setRect(moved);
    invalidate(invalidationRect(assignment));
    event->accept();
}

void EditMediaPicturePane_Picture_ImageView::mouseReleaseEvent(QMouseEvent *event)
{
    endDrag();
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void EditMediaPicturePane_Picture_ImageView::hideEvent(QHideEvent *event)
{
    // A view hidden during a drag may never see the button released, and the group would stay
    // open.
    endDrag();
    QAbstractScrollArea::hideEvent(event);
}

void EditMediaPicturePane_Picture_ImageView::endDrag()
{
    // Makes repeated calls harmless, so press, release, hiding, deleting and the destructor can
    // all call this without knowing whether a drag is running.
    if (!m_dragGroupOpen)
        return;
    m_dragGroupOpen = false;
    if (m_context && m_context->undoManager())
        m_context->undoManager()->endUndoGrouping();
}

void EditMediaPicturePane_Picture_ImageView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        deleteSelectedAssignment();
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void EditMediaPicturePane_Picture_ImageView::deleteSelectedAssignment()
{
    MediaRelationAssignmentPicture *assignment = selectedAssignment();
    if (!assignment)
        return;
    // Closes the group of a running drag first, so the deletion does not become part of that
    // drag's undo step.
    endDrag();
    // The selection goes before the model changes, so that handlers called by the change find no
    // selected region.
    m_selectedAssignment = nullptr;
    // Removes the region through its link. The link itself is not deleted here, so the medium
    // stays connected to the container.
    if (MediaRelation *relation = assignment->mediaRelation(); ManagedObject::isLive(relation))
        relation->setHasMediaRelationAssignment(false);
    if (m_context)
        m_context->processPendingChanges();
    viewport()->update();
}
