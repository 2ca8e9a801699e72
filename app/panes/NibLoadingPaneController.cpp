/*
 * Builds a pane's content view on first use and moves it in and out of a host, either a scroll
 * area or a plain widget. Each public install call remembers its host, clears the other one and
 * goes through loadAndInstall, which loads if needed, installs, then enables the bindings. The
 * content's parent widget marks the installed state, so an install is refused while there is one.
 * The QPointer members turn null when a host deletes what it holds.
 */
#include "app/panes/NibLoadingPaneController.h"

#include "app/panes/PaneContentView.h"

#include <QBoxLayout>
#include <QScrollArea>
#include <QWidget>
#include <QtDebug>

namespace {

// The vertical layout a view stacks its bar and content in; made when the view has none.
QBoxLayout *stackingLayout(QWidget *view)
{
    if (auto *existing = qobject_cast<QBoxLayout *>(view->layout()))
        return existing;
    // A layout of another kind cannot stack widgets in order, and a widget takes only one layout;
    // on nullptr the callers place things by hand.
    if (view->layout())
        return nullptr;
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

void fixHeightToWholePoints(QWidget *bar)
{
    // A bar of a fractional height takes only its whole points.
    bar->setFixedHeight(qMax(0, bar->height()));
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

} // namespace

NibLoadingPaneController::NibLoadingPaneController() = default;

// Virtual calls made from here no longer reach a derived class, so an override of the removal hook
// does not run during destruction.
NibLoadingPaneController::~NibLoadingPaneController()
{
    removeFromSuperView();
    delete m_contentView;
    delete m_topBar;
}

bool NibLoadingPaneController::loadNib()
{
    if (m_nibHasBeenLoaded)
        return true;
    const QString name = nibName();
    QWidget *content = name.isEmpty() ? nullptr : buildInterface(name);
    if (!content) {
        qWarning().noquote()
            << QStringLiteral("Nib named '%1' failed loading from Class %2").arg(name, className());
        return false;
    }
    // Set before the install and nibDidLoad, so a hook that calls loadNib again returns at once
    // instead of building a second interface. A failed build leaves it false, and the next call
    // tries again.
    m_nibHasBeenLoaded = true;
    m_contentView = content;
    // A container known before loading gets the content at once, so nibDidLoad finds it in its window.
    if (!addAsSubViewToContainerView())
        addAsSubViewToScrollContainerView();
    nibDidLoad();
    return true;
}

bool NibLoadingPaneController::addAsSubViewToScrollView(QScrollArea *scrollView)
{
    m_scrollContainerView = scrollView;
    m_containerView = nullptr;
    return loadAndInstall([this] { return addAsSubViewToScrollContainerView(); });
}

bool NibLoadingPaneController::addAsSubViewToContainerView(QWidget *view)
{
    m_containerView = view;
    m_scrollContainerView = nullptr;
    return loadAndInstall([this] { return addAsSubViewToContainerView(); });
}

bool NibLoadingPaneController::loadAndInstall(const std::function<bool()> &install)
{
    // The first load installs into the view just remembered; a loaded controller installs now.
    const bool wasLoaded = m_nibHasBeenLoaded;
    if (!loadNib())
        return false;
    // On a first load loadNib has already installed the content; a second install() would answer
    // false because of the parent it now has, so the parent itself is checked.
    const bool installed =
        wasLoaded ? install() : (m_contentView && m_contentView->parentWidget() != nullptr);
    if (installed)
        enableUIBindings();
    return installed;
}

void NibLoadingPaneController::takeNewTopBar()
{
    delete m_topBar;
    m_topBar = topBarAboveContentView();
}

bool NibLoadingPaneController::addAsSubViewToScrollContainerView()
{
    if (!m_contentView || !m_scrollContainerView || m_contentView->parentWidget())
        return false;
    QWidget *superview = m_scrollContainerView->parentWidget();
    takeNewTopBar();
    if (m_topBar && superview) {
        fixHeightToWholePoints(m_topBar);
        if (QBoxLayout *layout = stackingLayout(superview)) {
            const int index = layout->indexOf(m_scrollContainerView);
            m_topBar->setParent(superview);
            // The bar takes the scroll view's place: inserted at index 2, it pushes the scroll
            // view to 3. A scroll view outside the layout gives -1, raised to 0, the top.
            layout->insertWidget(qMax(0, index), m_topBar);
        } else {
            m_topBar->setParent(superview);
            m_topBar->setGeometry(0, 0, superview->width(), m_topBar->height());
        }
        m_topBar->show();
    }
    m_scrollContainerView->setWidget(m_contentView);
    m_contentView->show();
    contentViewDidAddToSuperView();
    return true;
}

bool NibLoadingPaneController::addAsSubViewToContainerView()
{
    if (!m_contentView || !m_containerView || m_contentView->parentWidget())
        return false;
    takeNewTopBar();
    QBoxLayout *layout = stackingLayout(m_containerView);
    if (m_topBar) {
        fixHeightToWholePoints(m_topBar);
        m_topBar->setParent(m_containerView);
        if (layout)
            layout->addWidget(m_topBar);
        m_topBar->show();
    }
    m_contentView->setParent(m_containerView);
    if (layout) {
        layout->addWidget(m_contentView, 1);
    } else {
        const int h = m_topBar ? m_topBar->height() : 0;
        // A bar 30 high in a container 400 high leaves the content y 30 and height 370, set once
        // and not on later resizes.
        m_contentView->setGeometry(0, h, m_containerView->width(), m_containerView->height() - h);
    }
    m_contentView->show();
    contentViewDidAddToSuperView();
    return true;
}

void NibLoadingPaneController::removeFromSuperView()
{
    if (!m_contentView || !m_contentView->parentWidget())
        return;
    // The hook runs while the content still sits in its host. takeWidget then ends the scroll
    // area's ownership, and the cleared parent lets a later install pass its guard.
    contentViewWillBeRemovedFromSuperView();
    if (m_scrollContainerView && m_scrollContainerView->widget() == m_contentView)
        m_scrollContainerView->takeWidget();
    m_contentView->hide();
    m_contentView->setParent(nullptr);
    delete m_topBar;
    disableUIBindings();
}

QString NibLoadingPaneController::nibName() const
{
    return {};
}

void NibLoadingPaneController::nibDidLoad() {}

void NibLoadingPaneController::contentViewDidAddToSuperView() {}

void NibLoadingPaneController::contentViewWillBeRemovedFromSuperView()
{
    if (auto *answering = dynamic_cast<PaneContentView *>(m_contentView.data()))
        answering->contentViewWillBeRemovedFromSuperView();
}

QWidget *NibLoadingPaneController::topBarAboveContentView()
{
    return nullptr;
}

QWidget *NibLoadingPaneController::buildInterface(const QString &)
{
    return nullptr;
}
