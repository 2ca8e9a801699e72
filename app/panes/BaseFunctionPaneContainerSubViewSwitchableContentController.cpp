/*
 * Lets a sub view exchange its content at run time and show a spinning wheel over it meanwhile. A
 * plain widget serves as the lasting content view; the exchangeable views, made by class name, and
 * the wheel are placed inside it. A new view removes its predecessor and is kept below the wheel.
 * An event filter on the content view keeps the wheel centred when the size changes.
 */
#include "app/panes/BaseFunctionPaneContainerSubViewSwitchableContentController.h"

#include "app/panes/BaseSwitchableContentView.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace {

// A spinning wheel of twelve spokes, the brightest one turning while it runs.
class SpinningIndicator final : public QWidget {
public:
    explicit SpinningIndicator(QWidget *parent) : QWidget(parent)
    {
        // Twelve steps of 80 ms make one turn in just under a second.
        m_timer.setInterval(80);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_step = (m_step + 1) % 12;
            update();
        });
    }
    void startAnimation() { m_timer.start(); }
    void stopAnimation() { m_timer.stop(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(width() / 2.0, height() / 2.0);
        const double radius = std::min(width(), height()) / 2.0;
        for (int i = 0; i < 12; ++i) {
            QColor spoke = palette().color(QPalette::WindowText);
            // Opacity runs from 0.15 to 1 along the spokes. At step 0 spoke 11 is the opaque one;
            // at step 1 it is spoke 0, since (0 + 12 - 1) % 12 = 11. Adding 12 keeps the remainder
            // from going negative.
            spoke.setAlphaF(0.15f + 0.85f * float((i + 12 - m_step) % 12) / 11.0f);
            painter.setPen(QPen(spoke, radius / 6, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.9));
            painter.rotate(30);
        }
    }

private:
    QTimer m_timer;
    int m_step = 0;
};

} // namespace

BaseFunctionPaneContainerSubViewSwitchableContentController::
    BaseFunctionPaneContainerSubViewSwitchableContentController() = default;

BaseFunctionPaneContainerSubViewSwitchableContentController::
    ~BaseFunctionPaneContainerSubViewSwitchableContentController()
{
    // Both are removed while this class is still whole; the base destructor then deletes the frame
    // with the content view.
    removeLoadingIndicator();
    removeCurrentView();
}

QWidget *BaseFunctionPaneContainerSubViewSwitchableContentController::buildContentView(const QString &)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("SwitchableContent"));
    // The filter reports the content view's resizes to eventFilter without a widget subclass of
    // its own.
    content->installEventFilter(this);
    return content;
}

void BaseFunctionPaneContainerSubViewSwitchableContentController::
    instantiateContentViewWithClassNameWithUserInfo(const QString &className, const QVariant &userInfo)
{
    // The old view goes before the new one is made, so an unknown class name leaves the content
    // empty.
    removeCurrentView();
    std::unique_ptr<BaseSwitchableContentView> view = BaseSwitchableContentView::createViewOfClass(className);
    if (!view)
        return;
    view->initWithSuperviewAndUserInfoAndDetailsSubView(contentView(), userInfo, this);
    // Placed, the content view owns it; a view whose interface failed stays ours.
    m_currentView = view.release();
    // A newly added child lies above its older siblings and would cover the wheel.
    if (m_loadingIndicator)
        m_loadingIndicator->raise();
}

void BaseFunctionPaneContainerSubViewSwitchableContentController::removeCurrentView()
{
    if (!m_currentView)
        return;
    m_currentView->removeFromSuperview();
    // The guarded pointer is null after this, so a second call returns early; it would also be
    // null had the view been deleted on its removal.
    delete m_currentView.data();
}

BaseSwitchableContentView *BaseFunctionPaneContainerSubViewSwitchableContentController::currentView() const
{
    return m_currentView;
}

void BaseFunctionPaneContainerSubViewSwitchableContentController::displayLoadingIndicator()
{
    if (m_loadingIndicator || !contentView())
        return;
    auto *indicator = new SpinningIndicator(contentView());
    indicator->setObjectName(QStringLiteral("loadingIndicator"));
    indicator->resize(loadingIndicatorSize, loadingIndicatorSize);
    // Must be set before centring, which returns early without it. It also makes a repeated call
    // do nothing while a wheel is shown.
    m_loadingIndicator = indicator;
    centreLoadingIndicator();
    indicator->show();
    indicator->raise();
    indicator->startAnimation();
}

void BaseFunctionPaneContainerSubViewSwitchableContentController::removeLoadingIndicator()
{
    if (!m_loadingIndicator)
        return;
    // The cast relies on displayLoadingIndicator having stored a SpinningIndicator.
    static_cast<SpinningIndicator *>(m_loadingIndicator.data())->stopAnimation();
    delete m_loadingIndicator.data();
}

void BaseFunctionPaneContainerSubViewSwitchableContentController::centreLoadingIndicator()
{
    QWidget *content = contentView();
    if (!m_loadingIndicator || !content)
        return;
    const int half = loadingIndicatorSize / 2;
    // Rounds up to whole pixels: with a half of 16 and a content width of 101, 50.5 - 16 = 34.5
    // becomes 35.
    m_loadingIndicator->move(int(std::ceil(content->width() / 2.0 - half)),
                             int(std::ceil(content->height() / 2.0 - half)));
}

bool BaseFunctionPaneContainerSubViewSwitchableContentController::eventFilter(QObject *watched, QEvent *event)
{
    // Qt sends the resize event after changing the geometry, so the new size is already in place.
    // The event is still passed on to the base class.
    if (watched == contentView() && event->type() == QEvent::Resize)
        centreLoadingIndicator();
    return BaseFunctionPaneContainerSubViewController::eventFilter(watched, event);
}
