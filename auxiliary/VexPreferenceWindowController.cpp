/*
 * Runs a preference window that shows one pane's view at a time, chosen from a toolbar. Panes are
 * gathered in a list that owns them, and the window and toolbar are built from that list at the
 * first open. A toolbar click, or the first open, goes through selectionChanged, which takes the
 * old view out, marks the item, resizes the window around the new view and puts it in. Closing
 * keeps the window and its pane for the next open. The nib name ties a pane to its toolbar item.
 */
#include "auxiliary/VexPreferenceWindowController.h"

#include "auxiliary/NibRegistry.h"
#include "auxiliary/TessalineBundle.h"
#include "auxiliary/VXAutoUpdatePrefPane.h"
#include "auxiliary/VexPreferencePane.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QScreen>
#include <QShortcut>
#include <QToolBar>

#include <algorithm>

namespace {

const QString preferenceWindowNib = QStringLiteral("PreferenceWindow.nib");
constexpr int frameAnimationMilliseconds = 150;

// The library's window: a main window whose central widget receives the panes' views.
QWidget *buildPreferenceWindow(QObject *)
{
    auto *window = new QMainWindow;
    window->setObjectName(QStringLiteral("PreferenceWindow"));
    window->setWindowTitle(TessalineBundle::localizedString(QStringLiteral("_VexPreferenceWindow_Title")));
    // The central widget gets no layout: a pane's view keeps its own size at the top left corner,
    // and the window is sized to match it.
    auto *content = new QWidget(window);
    content->setObjectName(QStringLiteral("contentView"));
    window->setCentralWidget(content);
    return window;
}

} // namespace

VexPreferenceWindowController::VexPreferenceWindowController(QObject *parent) : QObject(parent)
{
    // open() asks for the window by this name, so a builder has to be registered before then.
    NibRegistry::registerNibIfAbsent(preferenceWindowNib, buildPreferenceWindow);
}

VexPreferenceWindowController::~VexPreferenceWindowController()
{
    // The window goes first: the view on show is its child until then, and the panes own the rest.
    delete m_preferenceWindow.data();
    // Deleting the window also deleted the view on show, which cleared that pane's guarded
    // pointer; the panes destroyed next delete only views that still exist.
    m_currentPane = nullptr;
    m_panes.clear();
}

QToolBar *VexPreferenceWindowController::toolbar() const
{
    return m_toolbar;
}

QMainWindow *VexPreferenceWindowController::window() const
{
    return m_preferenceWindow;
}

QList<VexPreferencePane *> VexPreferenceWindowController::panes() const
{
    QList<VexPreferencePane *> list;
    list.reserve(qsizetype(m_panes.size()));
    for (const auto &pane : m_panes)
        list.append(pane.get());
    return list;
}

VexPreferencePane *VexPreferenceWindowController::paneForNibName(const QString &nibName) const
{
    // The first match in order of adding wins, so nib names have to be unique for each pane to be
    // reachable.
    for (const auto &pane : m_panes) {
        if (pane->nibName() == nibName)
            return pane.get();
    }
    return nullptr;
}

void VexPreferenceWindowController::removeCurrentPane()
{
    // The pane is told while its view is still in the window.
    if (m_currentPane)
        m_currentPane->paneWillBeRemoved();
    m_currentPane = nullptr;
    if (!m_preferenceWindow)
        return;
    QWidget *content = m_preferenceWindow->centralWidget();
    // Views go back to their panes, which own them.
    const QList<QWidget *> views = content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // The list is a snapshot, so taking children out during the loop is harmless. Without a
    // parent, a view no longer dies with the window and can be put back later.
    for (QWidget *view : views) {
        view->hide();
        view->setParent(nullptr);
    }
}

int VexPreferenceWindowController::toolbarHeight() const
{
    if (!m_toolbar || m_toolbar->isHidden())
        return 0;
    // Uses the preferred height rather than the current one, so the result does not depend on the
    // toolbar's layout being up to date.
    return m_toolbar->sizeHint().height();
}

void VexPreferenceWindowController::selectionChanged(const QString &identifier)
{
    // This also happens when the current pane is chosen again: it gets paneWillBeRemoved, then its
    // view is put back and update is called.
    removeCurrentPane();
    VexPreferencePane *pane = paneForNibName(identifier);
    if (m_toolbarItems) {
        // No item stays marked over an empty window.
        m_toolbarItems->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
        // Exclusivity is suspended so that each item can be set on its own; with an unknown
        // identifier all of them end up unchecked. setChecked does not emit triggered, so this
        // does not call selectionChanged again.
        for (QAction *item : m_toolbarItems->actions())
            item->setChecked(pane && item->data().toString() == identifier);
        m_toolbarItems->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    }
    if (!pane || !m_preferenceWindow)
        return;
    m_currentPane = pane;

    if (QWidget *view = pane->contentView()) {
        // Fit the window to the view, keeping its top edge and its horizontal middle.
        finishFrameAnimation();
        // Read only after a running animation was brought to its end; a frame caught halfway would
        // shift the middle and top edge that the new frame is derived from.
        const QRect frame = m_preferenceWindow->geometry();
        const int toolbar = toolbarHeight();
        const int oldContentWidth = frame.width();
        const QSize size = view->size();
        // Half of the width difference goes to each side: with x 200 and width 400, a view 600
        // wide gives x = 200 - 100 = 100, and the middle stays at 400.
        const int x = frame.x() + qRound((size.width() - oldContentWidth) * -0.5);
        const QRect newFrame(x, frame.y(), size.width(), size.height() + toolbar);
        setWindowFrame(fittedToScreen(newFrame));

        view->setParent(m_preferenceWindow->centralWidget());
        view->move(0, 0);
        view->show();
    }
    // Comes last, when the view is already in place; a pane without a view is updated too.
    pane->update();
}

QRect VexPreferenceWindowController::fittedToScreen(QRect frame) const
{
    const QScreen *screen =
        m_preferenceWindow->screen() ? m_preferenceWindow->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return frame;
    // A taller pane moves the window up rather than past the screen's bottom; the title bar stays
    // on the screen too.
    const QRect available = screen->availableGeometry();
    const int titleBar =
        std::max(0, m_preferenceWindow->geometry().top() - m_preferenceWindow->frameGeometry().top());
    // Bottom and right are corrected before top and left, so for a frame larger than the screen
    // the top left corner wins. With 800 available rows from 0, a title bar of 30 and a frame 900
    // high at top 100, the first step moves the top to -100 and the later one to 30.
    if (frame.bottom() > available.bottom())
        frame.moveBottom(available.bottom());
    if (frame.right() > available.right())
        frame.moveRight(available.right());
    if (frame.top() < available.top() + titleBar)
        frame.moveTop(available.top() + titleBar);
    if (frame.left() < available.left())
        frame.moveLeft(available.left());
    return frame;
}

void VexPreferenceWindowController::applyWindowFrame(const QRect &frame)
{
    // The fixed size has to change first: setGeometry is held within the minimum and maximum size,
    // so the previous pane's limits would cut or stretch the new frame.
    m_preferenceWindow->setFixedSize(frame.size());
    m_preferenceWindow->setGeometry(frame);
}

void VexPreferenceWindowController::setWindowFrame(const QRect &frame)
{
    // Nobody sees a hidden window change, so the frame is applied at once; this is the path of the
    // first open.
    if (!m_preferenceWindow->isVisible()) {
        applyWindowFrame(frame);
        return;
    }
    if (!m_frameAnimation) {
        // One animation, a child of the window, serves all later changes. The handler reads the
        // end value when it runs, so it fixes the window at the latest target.
        auto *animation = new QPropertyAnimation(m_preferenceWindow, "geometry", m_preferenceWindow);
        animation->setDuration(frameAnimationMilliseconds);
        animation->setEasingCurve(QEasingCurve::InOutQuad);
        connect(animation, &QPropertyAnimation::finished, this,
                [this, animation] { applyWindowFrame(animation->endValue().toRect()); });
        m_frameAnimation = animation;
    }
    // The window is fixed in size except while it changes to the next pane.
    m_preferenceWindow->setMinimumSize(0, 0);
    m_preferenceWindow->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The start value has to be set anew each time, because the reused animation still holds the
    // one from its previous run.
    m_frameAnimation->setStartValue(m_preferenceWindow->geometry());
    m_frameAnimation->setEndValue(frame);
    m_frameAnimation->start();
}

void VexPreferenceWindowController::finishFrameAnimation()
{
    if (!m_frameAnimation || m_frameAnimation->state() != QAbstractAnimation::Running)
        return;
    // stop() does not emit finished, so the final frame and the fixed size are applied here by
    // hand.
    m_frameAnimation->stop();
    applyWindowFrame(m_frameAnimation->endValue().toRect());
}

QStringList VexPreferenceWindowController::paneNibNames() const
{
    // The order of adding is the order of the toolbar items. The three toolbar lists below all
    // answer this same list, so every pane is allowed, shown by default and selectable.
    QStringList names;
    for (const auto &pane : m_panes)
        names.append(pane->nibName());
    return names;
}

QStringList VexPreferenceWindowController::toolbarAllowedItemIdentifiers() const
{
    return paneNibNames();
}

QStringList VexPreferenceWindowController::toolbarDefaultItemIdentifiers() const
{
    return paneNibNames();
}

QStringList VexPreferenceWindowController::toolbarSelectableItemIdentifiers() const
{
    return paneNibNames();
}

QAction *VexPreferenceWindowController::toolbarItemForItemIdentifier(const QString &identifier,
                                                                     QObject *parent)
{
    const VexPreferencePane *pane = paneForNibName(identifier);
    if (!pane)
        return nullptr;
    // When the parent is an action group, the constructor also adds the item to that group, which
    // is how the items become exclusive and are found by selectionChanged.
    auto *item = new QAction(QIcon(QPixmap::fromImage(pane->icon())), pane->paneName(), parent);
    item->setData(identifier);
    item->setCheckable(true);
    // Captures the identifier, not the pane, so the pane is looked up afresh at each click.
    connect(item, &QAction::triggered, this, [this, identifier] { selectionChanged(identifier); });
    return item;
}

void VexPreferenceWindowController::open()
{
    if (m_preferenceWindow) {
        // The pane stayed current while the window was closed, so it is refreshed before it is
        // seen again.
        if (m_currentPane)
            m_currentPane->update();
        m_preferenceWindow->show();
        m_preferenceWindow->raise();
        m_preferenceWindow->activateWindow();
        return;
    }

    QWidget *built = NibRegistry::instantiate(preferenceWindowNib, this);
    auto *window = qobject_cast<QMainWindow *>(built);
    // A builder may answer nothing or a widget of another kind. It is then discarded and
    // m_preferenceWindow stays unset, so the next open tries again.
    if (!window || !window->centralWidget()) {
        delete built;
        return;
    }
    m_preferenceWindow = window;
    // The filter is how the controller learns of closing; Escape calls close(), which sends the
    // same event as the title bar's button.
    window->installEventFilter(this);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    connect(escape, &QShortcut::activated, window, &QWidget::close);

    m_toolbar = new QToolBar(window);
    m_toolbar->setObjectName(QStringLiteral("PreferenceToolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setIconSize(QSize(32, 32));
    m_toolbarItems = new QActionGroup(m_toolbar);
    m_toolbarItems->setExclusive(true);
    for (const QString &identifier : toolbarDefaultItemIdentifiers())
        m_toolbar->addAction(toolbarItemForItemIdentifier(identifier, m_toolbarItems));
    window->addToolBar(Qt::TopToolBarArea, m_toolbar);
    // The user may not hide the toolbar: no toggle in a context menu.
    m_toolbar->toggleViewAction()->setVisible(false);
    window->setContextMenuPolicy(Qt::NoContextMenu);

    const QSize initialSize = window->sizeHint().expandedTo(QSize(200, toolbarHeight()));
    QRect frame(QPoint(), initialSize);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        frame.moveCenter(screen->availableGeometry().center());
    // Has to precede the first selection, which takes the window's middle and top edge from this
    // frame. Without panes this remains the final frame, at least 200 wide.
    window->setGeometry(frame);

    if (m_toolbarItems->checkedAction() == nullptr && !m_panes.empty())
        selectionChanged(m_panes.front()->nibName());

    window->show();
    window->raise();
    window->activateWindow();
}

VexPreferencePane *VexPreferenceWindowController::addPreferencePaneFromNibFileNamed(const QString &nibName,
                                                                                    const QString &paneName,
                                                                                    const QImage &icon)
{
    return addPreferencePaneFromNibFileNamedAndPaneNameAndIconAndCustomPaneClassName(
        nibName, paneName, icon, QStringLiteral("VexPreferencePane"));
}

VexPreferencePane *
VexPreferenceWindowController::addPreferencePaneFromNibFileNamedAndPaneNameAndIconAndCustomPaneClassName(
    const QString &nibName, const QString &paneName, const QImage &icon, const QString &className)
{
    std::unique_ptr<VexPreferencePane> created = VexPreferencePane::createPaneOfClass(className);
    // The values are set by property name on whatever class was made. nibName must be in place
    // before loadNib, which does nothing while it is empty.
    created->setProperty("paneName", paneName);
    created->setProperty("nibName", nibName);
    created->setProperty("icon", icon);
    VexPreferencePane *pane = created.get();
    // The pane joins the list before its toolbar item is made, since toolbarItemForItemIdentifier
    // finds it there. The list owns it; callers get a plain pointer.
    m_panes.push_back(std::move(created));
    // Every pane's interface exists from the moment it is added, not from its first showing.
    pane->loadNib();
    // Before the first open there is no toolbar, and open() makes the items from the list;
    // afterwards the item is added here without changing the selection.
    if (m_toolbar)
        m_toolbar->addAction(toolbarItemForItemIdentifier(nibName, m_toolbarItems));
    return pane;
}

bool VexPreferenceWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed: the base class answers false, so the window goes on to handle
    // its own closing.
    if (watched == m_preferenceWindow && event->type() == QEvent::Close)
        windowWillClose();
    return QObject::eventFilter(watched, event);
}

void VexPreferenceWindowController::windowWillClose()
{
    // The pane stays current and its view stays in place: the next open shows it again.
    if (m_currentPane)
        m_currentPane->paneWillBeRemoved();
}

VexPreferencePane *VexPreferenceWindowController::addAutoUpdatePrefPane()
{
    // Constructed directly, so this pane does not depend on a class name being registered. loadNib
    // is virtual and runs once the list owns the pane.
    auto pane = std::make_unique<VXAutoUpdatePrefPane>();
    VexPreferencePane *added = pane.get();
    m_panes.push_back(std::move(pane));
    added->loadNib();
    return added;
}
