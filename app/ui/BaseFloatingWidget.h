#pragma once
// A small transient window opened next to the place the user works on: a picker, a short question,
// a list of choices. The widget owns its window (built at the first show, kept for later shows),
// places it at the cursor, a point or a view, clamped to the screen, fades it in and out, closes it
// on Escape, the close button or a click elsewhere, and reports a commit through its commit action.
// Subclasses supply their content view (an interface built through NibCache by nibName, or a view
// made in their constructor) and fill the hooks. Main thread only.
//
// Fades follow the setting "animateFloatingWidgets" (off: the window shows and hides at once).
// While a fade runs, neither a show nor a close does anything; a window that lost the user's focus
// during its fade-in is cancelled when the fade-in ends.

#include <QFont>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>

#include <functional>

class FloatingWidgetWindow;
class QPropertyAnimation;
class QWidget;

class BaseFloatingWidget : public QObject {
    Q_OBJECT
public:
    // The two looks of the window's background.
    enum class ContentViewClass { Standard, Bubble };

    // Told when the widget opens and when it starts closing; either may be empty.
    struct Delegate {
        std::function<void(BaseFloatingWidget *)> widgetWillOpen;
        std::function<void(BaseFloatingWidget *)> widgetWillClose;
    };

    explicit BaseFloatingWidget(QObject *parent = nullptr);
    ~BaseFloatingWidget() override;

    // Run on commit, before the widget closes. An empty action makes a commit only close.
    void setCommitAction(std::function<void()> action) { m_commitAction = std::move(action); }
    void setDelegate(Delegate delegate) { m_delegate = std::move(delegate); }
    void setUserData(const QVariant &data) { m_userData = data; }
    QVariant userData() const { return m_userData; }

    // The window's top-left corner 10 points left of and above the mouse.
    void showAtCursorPosition();
    // The top-left corner at the global point, at the window's current size.
    void showAtPoint(QPoint globalPoint);
    // Next to a point of the view: alignment 0 hangs down and right from a point 10 left of and
    // 10 below the view's bottom-left corner; 1 extends up and left from the point 25 right of and
    // 25 above that corner; 2 is centred on the view's centre. A width or height of -1 takes the
    // window's current one. Other alignments are treated as 0.
    virtual void showAttachedToView(QWidget *view, QSize size, int alignment);
    // The common road of every show: a window rectangle in global coordinates.
    void showWithRect(QRect rect);

    // Closes without committing (close button, Escape, a click elsewhere).
    void cancel();
    // Runs the commit action, then closes.
    void commit();
    // Starts closing: only while open and not fading.
    void close();

    bool isOpen() const { return m_isOpen; }
    bool isAnimating() const { return m_isAnimating; }
    // The anchor in global coordinates; (0, 0) while none is set. The first show sets it to the
    // window's top-left corner, closing resets it. A subclass may set it before showing.
    QPoint originalOrigin() const { return m_originalOrigin; }
    void setOriginalOrigin(QPoint origin) { m_originalOrigin = origin; }

    // The window, nullptr before the first show.
    FloatingWidgetWindow *widgetWindow() const;
    QWidget *contentView() const { return m_contentView; }
    // Builds the window and content on first use; every show calls it.
    void createNibAndWindow();

    // Hooks.
    virtual QString nibName() const;
    virtual void nibDidLoad();
    // The title bar's text; an empty string for no title bar. Default: the standard widget title.
    virtual QString title() const;
    virtual ContentViewClass floatingWidgetWindowContentViewClass() const;

    // The window around a content view: 8 points left, right and below; above it 28 with a title
    // and 8 without in the standard look, and 48 in the bubble look (its pointer strip, then a row
    // for the close button, so that the button never covers the content).
    int contentTopMargin() const;
    QSize windowSizeForContent(QSize content) const;
    // Where the content sits in a window of that size.
    QRect contentRectForWindowSize(QSize window) const;
    // The system font at a size in points (one point is one pixel here).
    static QFont systemFont(int points, bool bold = false);
    // The usable area of the screen that holds the point (the first screen when none does): its
    // frame inset by 10 points, less 64 at the bottom.
    static QRect usableAreaForPoint(QPoint point);
    // The rectangle moved into the area: left edge first, then right; bottom first, then top.
    static QRect clampedRect(QRect rect, const QRect &area);

    // The interface builder registered for floating widgets: it asks the owner's buildInterface.
    static void registerInterface(const QString &nibName);

Q_SIGNALS:
    void committed();
    // A fade ended (also emitted when a show or close finished without one).
    void animationFinished();
    // The window has closed.
    void didClose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

    // A content view made in code: set before the first show.
    void setContentView(QWidget *view) { m_contentView = view; }
    // Builds the interface of nibName() when registered through registerInterface; the widget's
    // window takes it over as its child.
    virtual QWidget *buildInterface();

private:
    friend class FloatingWidgetWindow;
    void animationDidEnd();
    void startFade(qreal to);
    static bool animationsEnabled();
    void watchAnchor(QWidget *view);
    void closeAtOnce();

    QPointer<FloatingWidgetWindow> m_widgetWindow;
    QPointer<QWidget> m_contentView;
    // The view a shown widget hangs from: when it leaves the screen, so does the widget.
    QPointer<QWidget> m_anchor;
    QPointer<QPropertyAnimation> m_fade;
    std::function<void()> m_commitAction;
    Delegate m_delegate;
    QVariant m_userData;
    QPoint m_originalOrigin;
    bool m_isAnimating = false;
    bool m_isOpen = false;
    bool m_windowBuilt = false;
};
