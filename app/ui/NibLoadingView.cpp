/*
 * Fits the view to its superview by filtering that widget's resize events, and fits the content
 * view to the view in resizeEvent. initWithSuperview sizes the view first and makes it a child
 * only after loading, so the content view and the hooks already find the final size.
 */
#include "app/ui/NibLoadingView.h"

#include "app/ui/NibCache.h"

#include <QEvent>
#include <QResizeEvent>
#include <QtDebug>

NibLoadingView::NibLoadingView() = default;

NibLoadingView::~NibLoadingView()
{
    if (m_followedSuperview)
        m_followedSuperview->removeEventFilter(this);
}

void NibLoadingView::initWithSuperview(QWidget *superview)
{
    if (superview) {
        setGeometry(0, 0, superview->width(), superview->height());
        m_followedSuperview = superview;
        superview->installEventFilter(this);
    }
    m_nibHasBeenLoaded = false;
    loadNib();
    if (m_nibHasBeenLoaded && superview) {
        setParent(superview);
        setGeometry(0, 0, superview->width(), superview->height());
        // setParent hides a widget, so it has to be shown again.
        show();
    }
}

void NibLoadingView::loadNib()
{
    if (m_nibHasBeenLoaded)
        return;
    const QString name = nibName();
    const Nib *nib = NibCache::nibNamed(name);
    if (!nib) {
        qWarning().noquote() << QStringLiteral("The nib \"%1\" of %2 failed loading")
                                    .arg(name, QString::fromLatin1(metaObject()->className()));
        return;
    }
    // Set before building: a builder that returns nothing still counts as loaded, so the view
    // joins the superview empty, no hook runs and loadNib does not try again.
    m_nibHasBeenLoaded = true;
    m_contentView = nib->instantiate(this);
    if (!m_contentView)
        return;
    m_contentView->setParent(this);
    m_contentView->setGeometry(0, 0, width(), height());
    m_contentView->show();
    contentViewDidAddToSuperView();
    nibDidLoad();
}

void NibLoadingView::removeFromSuperview()
{
    // The content view stays the view's own (it goes with the view), only no longer shown.
    if (m_contentView && m_contentView->isVisibleTo(this)) {
        contentViewWillBeRemovedFromSuperView();
        m_contentView->hide();
    }
    if (m_followedSuperview) {
        m_followedSuperview->removeEventFilter(this);
        m_followedSuperview = nullptr;
    }
    hide();
    // Without a parent no widget owns the view any more; the caller has to delete it or give it a
    // new parent.
    setParent(nullptr);
}

bool NibLoadingView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_followedSuperview && event->type() == QEvent::Resize)
        resize(m_followedSuperview->size());
    // The event is only observed: passing it on lets the superview handle its own resize.
    return QWidget::eventFilter(watched, event);
}

void NibLoadingView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_contentView && m_contentView->parentWidget() == this)
        m_contentView->setGeometry(0, 0, width(), height());
}
