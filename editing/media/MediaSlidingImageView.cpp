/*
 * Paints one picture at rest and two during a change, both placed by a single progress value
 * running from 0 to 1. setCurrentMedia swaps the images and then starts a slide or, if one is
 * still held, cuts it short. The animation feeds setCurrentProgress, which stores the value and
 * asks for a repaint, and paintEvent derives offsets and opacities from it. At rest the progress
 * must be 1, since a lower value paints the new picture off its place. m_animation decides whether
 * a further change may slide; m_running is what has to be silenced before the next slide begins.
 */
#include "editing/media/MediaSlidingImageView.h"

#include "model/BaseMedia.h"
#include "model/MediaPicture.h"
#include "model/MediaVideo.h"
#include "platform/appearance/ColorAdditions.h"

#include <QContextMenuEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <memory>

namespace {

// One flag for all views of the process; startSlide reads it as a slide begins, so changing it
// leaves a running slide alone.
bool &instantAnimations()
{
    static bool instant = false;
    return instant;
}

// The picture scaled proportionally into the area and centred in it.
QRectF fittedRect(const QRectF &area, const QSizeF &size)
{
    // A null image has an empty size and ends here; drawShadowed then draws nothing for the empty
    // rectangle.
    if (size.isEmpty() || area.isEmpty())
        return {};
    // Small pictures grow too. In a view of 530 by 330 the area is 500 by 300 at (15, 15), so a
    // picture of 1000 by 1000 becomes 300 by 300 at (115, 15).
    const QSizeF scaled = size.scaled(area.size(), Qt::KeepAspectRatio);
    return {area.x() + (area.width() - scaled.width()) / 2, area.y() + (area.height() - scaled.height()) / 2,
            scaled.width(), scaled.height()};
}

// A soft shadow: the picture's outline blurred by drawing it several times at falling opacity.
void drawShadowed(QPainter &painter, const QRectF &target, const QImage &image, double opacity,
                  QPainter::CompositionMode mode)
{
    if (image.isNull() || target.isEmpty() || opacity <= 0)
        return;
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(Qt::NoPen);
    const QRectF shadow = target.translated(2, 2);
    // Four rectangles, 4, 3, 2 and 1 pixels larger than the target on each side, lie over each
    // other. Where all overlap at full opacity they darken by 1 - 0.94^4, about 22 percent, and
    // the rim fades outward.
    for (int r = 8; r > 0; r -= 2) {
        painter.setOpacity(opacity * 0.06);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(shadow.adjusted(-r / 2.0, -r / 2.0, r / 2.0, r / 2.0), r / 2.0, r / 2.0);
    }
    painter.setCompositionMode(mode);
    painter.setOpacity(opacity);
    painter.drawImage(target, image, QRectF(QPointF(0, 0), QSizeF(image.size())));
    painter.restore();
}

} // namespace

MediaSlidingImageView::MediaSlidingImageView(QWidget *parent) : QWidget(parent)
{
    setAcceptDrops(false);
}

MediaSlidingImageView::~MediaSlidingImageView()
{
    // The animation is a child that lives until the base destructor, so it is stopped while the
    // members its handlers use still exist. m_running also covers a slide that m_animation has let
    // go.
    if (m_running)
        m_running->stop();
}

void MediaSlidingImageView::setAnimationsInstant(bool instant)
{
    instantAnimations() = instant;
}

QImage MediaSlidingImageView::pictureForMedia(BaseMedia *media, const MediaContainer *container)
{
    if (!media)
        return {};
    if (auto *picture = dynamic_cast<MediaPicture *>(media))
        return picture->thumbnailFittingInSizeForMediaContainer(QSizeF(500, 500), container);
    // A movie's frame decodes in the background: the placeholder stands in until it is known.
    if (auto *video = dynamic_cast<MediaVideo *>(media))
        return video->posterFrameOrPlaceholder();
    return media->picture();
}

bool MediaSlidingImageView::isSliding() const
{
    // False while paused, and also from progress 0.95 on, although the picture still moves a
    // little.
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void MediaSlidingImageView::setCurrentMedia(BaseMedia *media, const MediaContainer *container)
{
    if (media == m_currentMedia)
        return;
    m_lastImage = m_currentImage;
    // nullptr is not remembered and m_lastMedia is not cleared: the first medium appears in place,
    // but one shown after nullptr still slides in, with no old picture beside it.
    if (m_currentMedia)
        m_lastMedia = m_currentMedia;
    m_currentMedia = media;
    m_currentImage = pictureForMedia(media, container);
    if (auto *video = dynamic_cast<MediaVideo *>(media); video && !video->isPosterFrameKnown()) {
        video->posterFrameOrPlaceholder(this, [this, video] {
            // The frame may arrive after another medium took the view; it must not replace that
            // one's picture.
            if (m_currentMedia != video)
                return;
            m_currentImage = video->posterFrame();
            update();
        });
    }
    if (m_lastMedia) {
        if (!m_animation) {
            startSlide();
            return;
        }
        // A slide is running: it ends here and the new picture stands in place at once.
        m_animation->stop();
        m_animation = nullptr;
        m_slideProgress = 1.0;
    }
    update();
}

void MediaSlidingImageView::startSlide()
{
    if (m_running)
        m_running->stop();
    if (instantAnimations()) {
        // In this mode slideFinished is emitted before setCurrentMedia returns.
        setCurrentProgress(1.0);
        Q_EMIT slideFinished();
        return;
    }
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(500);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, animation](const QVariant &value) {
        if (m_running == animation)
            setCurrentProgress(value.toDouble());
    });
    connect(animation, &QAbstractAnimation::finished, this, [this, animation] {
        if (m_running == animation) {
            setCurrentProgress(1.0);
            Q_EMIT slideFinished();
        }
    });
    // Both are set before start(), because the handlers drop whatever comes from an animation
    // other than m_running.
    m_animation = animation;
    m_running = animation;
    m_slideProgress = 0.0;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    update();
}

void MediaSlidingImageView::setCurrentProgress(double value)
{
    // With the InOutQuad curve 0.95 is reached after about 421 of the 500 milliseconds, so a
    // change in the last 79 starts a new slide instead of appearing in place.
    m_slideProgress = value;
    update();
    // Near the end the slide lets go: a further medium starts a slide of its own.
    if (value >= 0.95)
        m_animation = nullptr;
}

void MediaSlidingImageView::stopAnimation()
{
    // Paused, not stopped: stopping would delete the animation and clear m_animation, and the next
    // medium would slide instead of standing in place.
    if (m_animation)
        m_animation->pause();
    if (m_running && m_running != m_animation)
        m_running->stop();
}

void MediaSlidingImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomLeft());
    const QColor white(255, 255, 255);
    gradient.setColorAt(0, white);
    gradient.setColorAt(
        1, ColorAdditions::blendedColorWithFraction(white, 0.4, ColorAdditions::paneTabHeaderColor()));
    painter.fillRect(bounds, gradient);

    const QRectF area = bounds.adjusted(15, 15, -15, -15);
    const double width = bounds.width();
    // The gradient is already painted and stays still. Moving right in a width of 400 at progress
    // 0.25, the old picture stands at +100 and the new one at -400 + 100 = -300; at 1 the two
    // shifts cancel. The direction is read at each paint, so it has to be set before the medium
    // changes.
    painter.translate((m_scrollRight ? 1 : -1) * m_slideProgress * width, 0);
    if (m_slideProgress >= 0 && m_slideProgress < 1)
        drawShadowed(painter, fittedRect(area, m_lastImage.size()), m_lastImage, 1 - m_slideProgress,
                     QPainter::CompositionMode_SourceAtop);
    const QRectF incoming =
        fittedRect(area, m_currentImage.size()).translated((m_scrollRight ? -1 : 1) * width, 0);
    drawShadowed(painter, incoming, m_currentImage, m_slideProgress, QPainter::CompositionMode_SourceOver);
}

void MediaSlidingImageView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && m_delegate.clicked)
        m_delegate.clicked();
}

void MediaSlidingImageView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The base class would pass this on to mousePressEvent and report a second click; the first
    // press of the pair has already called clicked.
    event->accept();
    if (event->button() == Qt::LeftButton && m_delegate.doubleClicked)
        m_delegate.doubleClicked();
}

void MediaSlidingImageView::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    if (!m_delegate.contextMenu)
        return;
    std::unique_ptr<QMenu> menu(m_delegate.contextMenu());
    if (menu)
        menu->exec(event->globalPos());
}
