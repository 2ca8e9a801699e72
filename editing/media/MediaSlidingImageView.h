#pragma once
// The slide show's picture area: one medium's picture on a soft gradient with a drop shadow. When
// the medium changes, the old picture slides out and the new one in from the side, fading between
// them, in half a second; a second change during a slide stops the running slide and shows the new
// picture in place. Clicks, double clicks and the context menu go to a delegate. The animation runs
// on the main thread; tests can make every slide instant.

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

class BaseMedia;
class MediaContainer;
class QMenu;
class QVariantAnimation;

class MediaSlidingImageView final : public QWidget {
    Q_OBJECT
public:
    // What the view hands over; each may be empty.
    struct Delegate {
        std::function<void()> clicked;
        std::function<void()> doubleClicked;
        std::function<QMenu *()> contextMenu; // the caller keeps nothing; the view deletes it after use
    };

    explicit MediaSlidingImageView(QWidget *parent = nullptr);
    ~MediaSlidingImageView() override;

    void setDelegate(Delegate delegate) { m_delegate = std::move(delegate); }
    // Shows a medium (nullptr: none), sliding when another one was shown before.
    void setCurrentMedia(BaseMedia *media, const MediaContainer *container);
    BaseMedia *currentMedia() const { return m_currentMedia; }
    BaseMedia *lastMedia() const { return m_lastMedia; }
    // true: the pictures move right (the new one enters from the left).
    void setNextScrollingDirection(bool scrollRight) { m_scrollRight = scrollRight; }
    bool scrollsRight() const { return m_scrollRight; }
    // The eased progress of the slide, 1 when the picture stands in place.
    void setCurrentProgress(double value);
    double slideProgress() const { return m_slideProgress; }
    // Halts the running slide; the next medium is then shown in place.
    void stopAnimation();
    bool isSliding() const;
    const QImage &currentImage() const { return m_currentImage; }

    // The picture shown for a medium: a picture's thumbnail fitting 500 by 500 for the container,
    // a movie's poster frame once known (its placeholder until then: the view shows the frame when
    // it arrives), any other medium's picture, null for none. Never waits for a decoder.
    static QImage pictureForMedia(BaseMedia *media, const MediaContainer *container);
    // A test switch: slides end at once.
    static void setAnimationsInstant(bool instant);

Q_SIGNALS:
    // A slide reached its end.
    void slideFinished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void startSlide();

    Delegate m_delegate;
    BaseMedia *m_currentMedia = nullptr;
    BaseMedia *m_lastMedia = nullptr;
    QImage m_currentImage;
    QImage m_lastImage;
    double m_slideProgress = 1.0;
    bool m_scrollRight = false;
    // The slide the view holds (given up at 0.95), and whatever animation still runs, held or not: a
    // new slide stops the latter first so an old slide's last steps never reach the new one.
    QPointer<QVariantAnimation> m_animation;
    QPointer<QVariantAnimation> m_running;
};
