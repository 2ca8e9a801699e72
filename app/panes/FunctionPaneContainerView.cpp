/*
 * Arranges a pane's sub views in a tree of leaves and splits, and lets the user open, close,
 * resize and step through them. The first show with a parent makes controllers for the open names
 * in the pane's preferences and places each by its stored path. Layout starts from the enclosing
 * scroll area's size, runs down from the root node, and repeats when that area resizes or a drag
 * ends. m_controllers owns the controllers while m_focused only points at one of them, so focus
 * ends before that controller is closed or the set is rebuilt.
 */
#include "app/panes/FunctionPaneContainerView.h"

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"
#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/ButtonBar.h"
#include "app/panes/FunctionPaneLayoutGridLeafNode.h"
#include "app/panes/FunctionPaneLayoutGridSplitNode.h"
#include "app/panes/FunctionPaneSubViewContainerView.h"
#include "app/panes/SubViewControllerRegistry.h"
#include "app/ui/MyImagePopUpButton.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QtDebug>

#include <algorithm>
#include <functional>

namespace {

const QString openNamesKey = QStringLiteral("openFunctionPaneNames");

bool isModifierKey(int key)
{
    return key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Shift || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr;
}

// The modifiers held after a modifier key's press or release.
Qt::KeyboardModifiers modifiersAfter(const QKeyEvent *event)
{
    // Whether an event counts its own key among the modifiers can differ between platforms, so the
    // key's flag is set or cleared explicitly. With Control held, pressing Alt gives Control and
    // Alt; releasing Alt gives Control alone. AltGr has no flag here and leaves the modifiers as
    // they came.
    Qt::KeyboardModifiers modifiers = event->modifiers();
    Qt::KeyboardModifier own = Qt::NoModifier;
    switch (event->key()) {
    case Qt::Key_Control:
        own = Qt::ControlModifier;
        break;
    case Qt::Key_Alt:
        own = Qt::AltModifier;
        break;
    case Qt::Key_Shift:
        own = Qt::ShiftModifier;
        break;
    case Qt::Key_Meta:
        own = Qt::MetaModifier;
        break;
    default:
        break;
    }
    if (event->type() == QEvent::KeyRelease)
        modifiers &= ~Qt::KeyboardModifiers(own);
    else
        modifiers |= own;
    return modifiers;
}

bool controlAndAlt(Qt::KeyboardModifiers modifiers)
{
    return modifiers.testFlag(Qt::ControlModifier) && modifiers.testFlag(Qt::AltModifier);
}

QStringList stringList(const QVariant &value)
{
    QStringList names;
    // A missing value converts to an empty list, so an unset preference reads as no names.
    const QVariantList list = value.toList();
    for (const QVariant &name : list)
        names.append(name.toString());
    return names;
}

} // namespace

// Drawn over the sub views while one has the keyboard focus: the dark cover, the hint and the
// numbers of the focused sub view's bottom-bar buttons.
class FunctionPaneContainerView::FocusOverlay final : public QWidget {
public:
    explicit FocusOverlay(FunctionPaneContainerView *container) : QWidget(container), m_container(container)
    {
        // Clicks pass through to the sub views below, and without a system background those stay
        // visible under the half-transparent cover.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    FunctionPaneContainerView *m_container;
};

QString FunctionPaneContainerView::rootNodeFrameDidUpdateNotification()
{
    return QStringLiteral("RootNodeFrameDidUpdate");
}

FunctionPaneContainerView::FunctionPaneContainerView(BaseFunctionPaneController *functionPaneController,
                                                     QWidget *parent)
    : QWidget(parent), m_pane(functionPaneController), m_overlay(new FocusOverlay(this))
{
    // Nothing but the overlay exists after construction; the tree and the controllers are made by
    // showEvent.
    m_overlay->hide();
}

FunctionPaneContainerView::~FunctionPaneContainerView()
{
    if (m_followedScrollView)
        m_followedScrollView->removeEventFilter(this);
    // Controllers first: they leave their leaves, which must still be there.
    m_controllers.clear();
    m_root.reset();
}

QList<BaseFunctionPaneContainerSubViewController *> FunctionPaneContainerView::subViewControllers() const
{
    QList<BaseFunctionPaneContainerSubViewController *> result;
    for (const auto &controller : m_controllers)
        result.append(controller.get());
    return result;
}

QStringList FunctionPaneContainerView::openNames() const
{
    return m_pane ? stringList(m_pane->valueForKey(openNamesKey)) : QStringList();
}

void FunctionPaneContainerView::setOpenNames(const QStringList &names)
{
    if (m_pane)
        m_pane->setValueForKey(QVariant(names), openNamesKey);
}

QStringList FunctionPaneContainerView::availableNames() const
{
    return m_pane ? stringList(m_pane->valueForKey(QStringLiteral("availableFunctionPaneNames")))
                  : QStringList();
}

void FunctionPaneContainerView::contentViewWillBeRemovedFromSuperView()
{
    for (const auto &controller : m_controllers)
        controller->subViewWillBeRemoved();
}

void FunctionPaneContainerView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Building waits for a parent, because the layout takes its size from a scroll area among the
    // ancestors. The controllers are tested instead of a flag, so a later show builds again if
    // none are left.
    if (parentWidget() && m_controllers.empty())
        rebuildSubViewsFromDefaults();
    followScrollView();
}

void FunctionPaneContainerView::followScrollView()
{
    QScrollArea *scrollView = enclosingScrollView();
    // Called at each show, since the view may have been moved to another scroll area meanwhile.
    // With the same area there is nothing to do; otherwise the event filter moves over, and the
    // layout runs once because the new area may never send a resize.
    if (scrollView == m_followedScrollView)
        return;
    if (m_followedScrollView)
        m_followedScrollView->removeEventFilter(this);
    m_followedScrollView = scrollView;
    if (scrollView) {
        scrollView->installEventFilter(this);
        updateRootNodeFrame();
    }
}

bool FunctionPaneContainerView::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: a scroll area being destroyed still sends events, and is no scroll area then.
    if (event->type() == QEvent::Resize && watched == m_followedScrollView)
        updateRootNodeFrame();
    return QWidget::eventFilter(watched, event);
}

QScrollArea *FunctionPaneContainerView::enclosingScrollView() const
{
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        // The search ends at the nearest scroll area. If that one scrolls some other widget, this
        // view is merely nested inside it and the area's size must not drive the layout, so the
        // result is nullptr and updateRootNodeFrame does nothing.
        if (auto *scrollView = qobject_cast<QScrollArea *>(ancestor))
            return scrollView->widget() == this ? scrollView : nullptr;
    }
    return nullptr;
}

void FunctionPaneContainerView::buildKeyViews()
{
    QWidget *firstFound = nullptr;
    QWidget *previousLast = nullptr;
    // Links each controller's last field to the first field of the next, and after the loop the
    // final field back to the very first, so that Qt's own tab chain follows the order of the
    // controllers.
    for (const auto &controller : m_controllers) {
        QWidget *first = controller->firstKeyView();
        if (!firstFound)
            firstFound = first;
        if (previousLast && first)
            QWidget::setTabOrder(previousLast, first);
        previousLast = controller->lastKeyView();
    }
    if (previousLast && firstFound && previousLast != firstFound)
        QWidget::setTabOrder(previousLast, firstFound);
}

namespace {

// A field Tab stops at: seen, usable, taking focus by Tab itself (not through another widget, as a
// combo box's line edit does), and not a part of a list or a scroll view that handles its own keys.
bool isKeyView(const QWidget *widget, const QWidget *frame)
{
    if (!widget->isVisibleTo(frame) || !widget->isEnabled() || widget->focusProxy() ||
        !(widget->focusPolicy() & Qt::TabFocus))
        return false;
    for (const QWidget *ancestor = widget->parentWidget(); ancestor && ancestor != frame;
         ancestor = ancestor->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea *>(ancestor) &&
            !qobject_cast<const QScrollArea *>(ancestor))
            return false; // a table's editor or viewport
    }
    return true;
}

} // namespace

QList<QWidget *> FunctionPaneContainerView::keyViewLoop() const
{
    QList<QWidget *> loop;
    for (const auto &controller : m_controllers) {
        FunctionPaneSubViewContainerView *frame = controller->view();
        // The loop takes the controllers in their sorted order and skips those whose frame is not
        // shown, so Tab does not land in a hidden sub view.
        if (!frame || !frame->isVisibleTo(this))
            continue;
        struct Place {
            QWidget *widget;
            QRect rect;
        };
        std::vector<Place> places;
        const QList<QWidget *> children = frame->findChildren<QWidget *>();
        for (QWidget *child : children) {
            // Mapping to the frame puts fields nested at different depths into one coordinate
            // system, which the comparison of rows needs.
            if (isKeyView(child, frame))
                places.push_back({child, QRect(child->mapTo(frame, QPoint(0, 0)), child->size())});
        }
        // Rows first: by the middle of each field, so that fields of different heights on one line
        // (a field beside a pop-up) count as one row; within a row, left to right.
        std::stable_sort(places.begin(), places.end(), [](const Place &a, const Place &b) {
            return a.rect.center().y() < b.rect.center().y();
        });
        // A row is the span of its first field, and takes the following fields whose middle lies
        // in it. A field at y 10 with height 20 spans 10 to 29; a pop-up at y 8 with height 26 has
        // its middle at 20 and joins that row, although its top is higher.
        for (auto row = places.begin(); row != places.end();) {
            const int top = row->rect.top();
            const int bottom = row->rect.bottom();
            auto end = row;
            while (end != places.end() && end->rect.center().y() >= top && end->rect.center().y() <= bottom)
                ++end;
            // A field of height 0 does not contain its own middle: at y 10 its bottom is 9 and its
            // middle 9. Taking it as a row of its own keeps the loop moving forward.
            if (end == row)
                ++end;
            std::stable_sort(row, end,
                             [](const Place &a, const Place &b) { return a.rect.left() < b.rect.left(); });
            row = end;
        }
        for (const Place &place : places)
            loop.append(place.widget);
    }
    return loop;
}

bool FunctionPaneContainerView::focusNextPrevChild(bool next)
{
    const QList<QWidget *> loop = keyViewLoop();
    QWidget *focused = QApplication::focusWidget();
    qsizetype at = -1;
    // The focus can sit in an inner child of a listed field, so the walk climbs from the focused
    // widget to the first ancestor in the loop, stopping at this container.
    for (QWidget *widget = focused; widget && widget != this && at < 0; widget = widget->parentWidget())
        at = loop.indexOf(widget);
    // Qt's default applies when there is no stop, or when the focus is outside this container.
    // Focus inside it but on no listed field goes on, and enters the loop at one of its ends.
    if (loop.isEmpty() || (at < 0 && !isAncestorOf(focused)))
        return QWidget::focusNextPrevChild(next);
    const qsizetype count = loop.size();
    // Going back adds count - 1 so that the value never turns negative before the modulo. With 4
    // stops, back from 0 gives 3 % 4 = 3, and forward from 3 gives 4 % 4 = 0.
    const qsizetype target = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    QWidget *stop = loop.at(target);
    stop->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // The field may lie outside the visible part of the scroll area, so it is scrolled into view.
    if (QScrollArea *scrollView = enclosingScrollView())
        scrollView->ensureWidgetVisible(stop);
    return true;
}

void FunctionPaneContainerView::saveLayoutGridPaths()
{
    for (const auto &controller : m_controllers)
        controller->saveLayoutGridPath();
}

void FunctionPaneContainerView::endPlaceholders()
{
    // A std::function, so that the lambda can call itself through the captured reference to visit
    // both sides of a split.
    const std::function<void(FunctionPaneLayoutGridBaseNode *)> visit =
        [&visit](FunctionPaneLayoutGridBaseNode *node) {
            if (!node)
                return;
            if (FunctionPaneLayoutGridLeafNode *leaf = node->asLeaf()) {
                if (leaf->isPlaceholderForSubViewController())
                    leaf->setIsPlaceholderForSubViewController(false);
            } else if (FunctionPaneLayoutGridSplitNode *split = node->asSplit()) {
                visit(split->firstSubNode());
                visit(split->secondSubNode());
            }
        };
    visit(m_root.get());
}

bool FunctionPaneContainerView::exchangeLayoutGridNode(
    FunctionPaneLayoutGridBaseNode *old, std::shared_ptr<FunctionPaneLayoutGridBaseNode> replacement)
{
    // Only the root is exchanged here; false tells the caller that the node is not held by this
    // view.
    if (!old || old != m_root.get())
        return false;
    // The member may hold the last reference to the old root, and the call may come from that very
    // node. Keeping it until the return stops it from being destroyed while its own code is still
    // running.
    const std::shared_ptr<FunctionPaneLayoutGridBaseNode> previous =
        std::move(m_root); // alive until we return
    m_root = std::move(replacement);
    if (m_root)
        m_root->setHostNode(this);
    updateRootNodeFrame();
    return true;
}

void FunctionPaneContainerView::panesMenuChanged(int index)
{
    // The index counts into availableNames, just as the menu's items were numbered. The list is
    // read anew here, so an index from an older menu may be out of range and is ignored.
    const QStringList names = availableNames();
    if (index < 0 || index >= names.size())
        return;
    const QString &name = names.at(index);
    if (isFunctionPaneWithNameOpen(name))
        closeFunctionPaneWithName(name);
    else
        openFunctionPaneWithName(name, false);
}

BaseFunctionPaneContainerSubViewController *
FunctionPaneContainerView::functionPaneSubViewControllerWithName(const QString &className) const
{
    for (const auto &controller : m_controllers) {
        if (controller->className() == className)
            return controller.get();
    }
    return nullptr;
}

bool FunctionPaneContainerView::isFunctionPaneWithNameOpen(const QString &className) const
{
    return openNames().contains(className);
}

void FunctionPaneContainerView::collapseEmptySplitsForNode(FunctionPaneLayoutGridBaseNode *node)
{
    FunctionPaneLayoutGridSplitNode *split = node ? node->asSplit() : nullptr;
    if (!split)
        return;
    // Collapsing can take this split out of the tree and with it the last reference to it, yet the
    // code below still uses the split. This reference keeps it alive to the end of the call.
    const std::shared_ptr<FunctionPaneLayoutGridBaseNode> keep = split->shared_from_this();
    const auto isEmpty = [](FunctionPaneLayoutGridBaseNode *sub) {
        return sub && sub->asLeaf() && sub->asLeaf()->isEmpty();
    };
    FunctionPaneLayoutGridBaseNode *first = split->firstSubNode();
    FunctionPaneLayoutGridBaseNode *second = split->secondSubNode();
    // When both sides are empty the whole split is dropped from its host, whose other side takes
    // over the space. A root split has no host and stays as it is.
    if (isEmpty(first) && isEmpty(second)) {
        if (FunctionPaneLayoutGridSplitNode *host = split->hostSplitNode())
            host->collapseByDroppingNode(split);
        return;
    }
    if (isEmpty(first)) {
        split->collapseByDroppingNode(first);
        return;
    }
    if (isEmpty(second)) {
        split->collapseByDroppingNode(second);
        return;
    }
    collapseEmptySplitsForNode(first);
    // The second side is asked for again instead of using the pointer from above, because
    // collapsing within the first side may already have changed this split. A nullptr is accepted
    // by the check at the top.
    collapseEmptySplitsForNode(split->secondSubNode());
}

void FunctionPaneContainerView::updateSubViewControllersOrder()
{
    // Stable, so controllers that compare equal keep the order in which they were opened. The
    // order matters beyond this list: it decides the tab stops, the order of keyboard navigation
    // and which sub view gets the first focus.
    std::stable_sort(m_controllers.begin(), m_controllers.end(),
                     [](const auto &a, const auto &b) { return a->compareViewOrdering(*b) < 0; });
}

void FunctionPaneContainerView::placeByLayoutGridPath(BaseFunctionPaneContainerSubViewController *controller,
                                                      bool allowEmptySplits)
{
    // The path leads from the root to a leaf, one component per split: side, then optionally
    // divider fraction, direction and front mark. With empty splits allowed and an empty root
    // leaf, "L;0.3;V/R;0.5;H;F" first splits the root vertically at 0.3 and goes to the new first
    // side, then splits that one at 0.5, not vertically, goes to the new second side, puts the
    // controller there and brings it to the front.
    const QString path = controller->valueForKey(QStringLiteral("layoutGridPath")).toString();
    FunctionPaneLayoutGridBaseNode *node = m_root.get();
    bool front = false;
    if (!path.isEmpty()) {
        const QStringList components = path.split(u'/');
        for (const QString &component : components) {
            const QStringList fields = component.split(u';');
            // A component with another number of fields is logged and skipped, and the walk goes
            // on from the same node with the next one.
            if (fields.size() != 1 && fields.size() != 3 && fields.size() != 4) {
                qWarning().noquote() << QStringLiteral("Invalid Path found: %1").arg(component);
                continue;
            }
            const bool first = fields.at(0) == u"L";
            float fraction = 0;
            bool vertical = false;
            if (fields.size() >= 3) {
                fraction = fields.at(1).toFloat(); // 0 when it is no number
                vertical = fields.at(2) == u"V";
            }
            if (fields.size() == 4)
                front = fields.at(3) == u"F";
            // At a leaf the path goes deeper than the present tree. Without permission for empty
            // splits the walk ends, and the controller joins this leaf beside those already in it.
            // Otherwise the leaf is split, and the side not taken may stay empty until another
            // controller's path fills it or collapseEmptySplitsForNode removes it.
            if (FunctionPaneLayoutGridLeafNode *leaf = node->asLeaf()) {
                if (!allowEmptySplits)
                    break;
                auto newLeaf = std::make_shared<FunctionPaneLayoutGridLeafNode>(nullptr, this);
                FunctionPaneLayoutGridSplitNode *split = leaf->splitNodeWithNewNode(newLeaf, first, vertical);
                if (fraction > 0)
                    split->setDividerPosition(fraction);
                node = newLeaf.get();
            } else if (FunctionPaneLayoutGridSplitNode *split = node->asSplit()) {
                // A fraction of 0 stands for a missing or unreadable number and leaves the divider
                // where it is. Since each path passing here sets it, the last controller placed
                // with a positive fraction wins.
                if (fraction > 0)
                    split->setDividerPosition(fraction);
                node = first ? split->firstSubNode() : split->secondSubNode();
            }
            if (!node)
                break;
        }
        // A path that ends on a split names no place for a controller, so it falls through to the
        // search for the largest leaf, as an empty path does.
        if (FunctionPaneLayoutGridLeafNode *leaf = node ? node->asLeaf() : nullptr) {
            leaf->addSubViewController(controller);
            if (front)
                leaf->makeFrontmostController(controller);
            return;
        }
    }
    // Unplaced: into the largest leaf when it is empty, else into a new leaf split off it.
    FunctionPaneLayoutGridLeafNode *largest = m_root->findLargestLeafNode();
    if (!largest)
        return;
    if (largest->isEmpty()) {
        largest->addSubViewController(controller);
        return;
    }
    auto newLeaf = std::make_shared<FunctionPaneLayoutGridLeafNode>(nullptr, this);
    // The direction follows the leaf's shape: one of 800 by 500 is split vertically, one of 500 by
    // 800 is not. This reads the rectangle of the last layout.
    const bool vertical = largest->rect().width() > largest->rect().height();
    largest->splitNodeWithNewNode(newLeaf, false, vertical);
    newLeaf->addSubViewController(controller);
}

void FunctionPaneContainerView::addFunctionPaneWithName(const QString &className, bool allowEmptySplitViews,
                                                        bool updateRootNodeAndSortViewOrder)
{
    const SubViewControllerClass *subViewClass = SubViewControllerRegistry::classNamed(className);
    std::unique_ptr<BaseFunctionPaneContainerSubViewController> made =
        subViewClass ? subViewClass->create() : nullptr;
    // A name without a registered class adds nothing, so open names may list sub views that the
    // registry does not know.
    if (!made)
        return;
    BaseFunctionPaneContainerSubViewController *controller = made.get();
    controller->initWithFunctionPaneContainerView(this);
    // The list owns the controller from here on, while the tree is handed plain pointers; the raw
    // pointer taken above stays valid through the move.
    m_controllers.push_back(std::move(made));
    if (FunctionPaneSubViewContainerView *frame = controller->view()) {
        frame->setParent(this);
        frame->show();
    }
    placeByLayoutGridPath(controller, allowEmptySplitViews);
    if (FunctionPaneSubViewContainerView *frame = controller->view())
        frame->raise();
    // The new frame was just raised above its siblings, so the overlay has to go on top again to
    // cover it.
    m_overlay->raise();
    // rebuildSubViewsFromDefaults passes false, because it adds several sub views and does the
    // layout and the sorting once after the last.
    if (updateRootNodeAndSortViewOrder) {
        updateRootNodeFrame();
        updateSubViewControllersOrder();
    }
}

void FunctionPaneContainerView::closeFunctionPaneWithName(const QString &className)
{
    QStringList names = openNames();
    if (!names.contains(className)) {
        qWarning().noquote() << QStringLiteral("Trying to close pane which is not open: %1").arg(className);
        return;
    }
    names.removeAll(className);
    // Filled in by the search together with the leaf. If either is missing, the name is still
    // taken off the open list below.
    BaseFunctionPaneContainerSubViewController *controller = nullptr;
    FunctionPaneLayoutGridLeafNode *leaf =
        m_root ? m_root->findLeafNodeWithSubViewControllerNamed(className, &controller) : nullptr;
    if (leaf && controller) {
        controller->subViewWillBeRemoved();
        if (controller->view())
            controller->view()->hide();
        // Both facts are read before the controller leaves: afterwards an empty leaf could not be
        // told from one that has just lost its only controller.
        const bool alone = leaf->subViewControllers().size() == 1;
        FunctionPaneLayoutGridSplitNode *host = leaf->hostSplitNode();
        leaf->removeSubViewController(controller);
        if (alone && host)
            host->collapseByDroppingNode(leaf); // the other side takes the whole space
        // Must come before the erase below, which destroys the controller and would leave
        // m_focused pointing at freed memory.
        if (m_focused == controller)
            endFocus();
        std::erase_if(m_controllers, [controller](const auto &owned) { return owned.get() == controller; });
    }
    setOpenNames(names);
    buildAvailableSubViewsPopUp();
    update();
}

void FunctionPaneContainerView::openFunctionPaneWithName(const QString &className, bool allowEmptySplitViews)
{
    QStringList names = openNames();
    if (names.contains(className)) {
        qWarning().noquote()
            << QStringLiteral("Trying to open pane which is already open: %1").arg(className);
        return;
    }
    names.append(className);
    // Stored before the menu is rebuilt, because buildAvailableSubViewsPopUp reads the open names
    // back to set its check marks.
    setOpenNames(names);
    addFunctionPaneWithName(className, allowEmptySplitViews, true);
    buildAvailableSubViewsPopUp();
    update();
}

void FunctionPaneContainerView::resetFunctionPanes()
{
    if (m_pane)
        m_pane->setValueForKey(m_pane->defaultValueForKey(openNamesKey), openNamesKey);
    // The stored paths are reset before the rebuild, since placeByLayoutGridPath reads them again
    // when the controllers are made anew.
    for (const auto &controller : m_controllers)
        controller->resetLayoutGridPath();
    rebuildSubViewsFromDefaults();
    update();
}

void FunctionPaneContainerView::buildAvailableSubViewsPopUp()
{
    // There is no pop-up until populateBottomButtonBar has made one, and that method calls this
    // one itself, so changes made earlier are not lost.
    if (!m_popUp)
        return;
    auto *menu = new QMenu(m_popUp);
    QAction *headline = menu->addAction(
        localizedString(QStringLiteral("_FunctionPaneContainerView_AvailablePanesPopUpMenuHeadline")));
    headline->setEnabled(false);
    menu->addSeparator();
    const QStringList names = availableNames();
    const QStringList open = openNames();
    for (qsizetype i = 0; i < names.size(); ++i) {
        // An unknown name gets a disabled line instead of being left out. Item numbers are
        // positions in availableNames either way, so the items after it still lead to the right
        // name.
        const SubViewControllerClass *subViewClass = SubViewControllerRegistry::classNamed(names.at(i));
        if (!subViewClass) {
            menu->addAction(QStringLiteral("PANE CLASS NOT FOUND"))->setEnabled(false);
            continue;
        }
        QAction *item = menu->addAction(subViewClass->subViewDisplayName());
        item->setCheckable(true);
        item->setChecked(open.contains(names.at(i)));
        item->setData(int(i));
        // A sub view that cannot be closed is listed but cannot be chosen.
        item->setEnabled(subViewClass->canClose());
        // Captured by value, because the lambda runs long after the loop has ended.
        // panesMenuChanged turns the number back into a name and decides between opening and
        // closing.
        const int index = int(i);
        connect(item, &QAction::triggered, this, [this, index] { panesMenuChanged(index); });
    }
    menu->addSeparator();
    QAction *reset = menu->addAction(
        localizedString(QStringLiteral("_FunctionPaneContainerView_AvailablePanesPopUpMenuReset")));
    connect(reset, &QAction::triggered, this, &FunctionPaneContainerView::resetFunctionPanes);
    m_popUp->setPopUpMenu(menu);
}

void FunctionPaneContainerView::rebuildSubViewsFromDefaults()
{
    // The order counts: focus ends while the focused controller still exists, and the controllers
    // are told and destroyed before the old root is replaced, as they leave their leaves on the
    // way out.
    endFocus();
    for (const auto &controller : m_controllers)
        controller->subViewWillBeRemoved();
    m_controllers.clear();
    m_root = std::make_shared<FunctionPaneLayoutGridLeafNode>(this, this);
    // Gives the new root leaf its rectangle before anything is placed, so that an unplaced sub
    // view finds real sizes when it has to choose a leaf and a direction.
    updateRootNodeFrame();
    const QStringList names = openNames();
    // Empty splits are allowed during the loop because one path may build a place that a later one
    // fills. Those still empty after the last name are collapsed next, and only then does the
    // final layout run.
    for (const QString &name : names)
        addFunctionPaneWithName(name, true, false);
    collapseEmptySplitsForNode(m_root.get());
    updateSubViewControllersOrder();
    updateRootNodeFrame();
    m_root->updateFrontmostController();
    buildAvailableSubViewsPopUp();
    // Sorting has already run, so this is the first sub view in view order, not the first open
    // name.
    if (!m_controllers.empty() && m_controllers.front()->firstKeyView())
        m_controllers.front()->firstKeyView()->setFocus(Qt::OtherFocusReason);
}

BaseFunctionPaneContainerSubViewController *
FunctionPaneContainerView::subViewControllerForView(QWidget *view) const
{
    // The nearest frame around the view decides. A null view, or one outside all frames, gives
    // nullptr, which handleEvent answers by taking the first controller.
    for (QWidget *widget = view; widget; widget = widget->parentWidget()) {
        if (auto *frame = qobject_cast<FunctionPaneSubViewContainerView *>(widget))
            return frame->controller();
    }
    return nullptr;
}

void FunctionPaneContainerView::makeControllerFirstResponder(BaseFunctionPaneContainerSubViewController *)
{
    // The focused controller is meant; every caller passes it.
    if (m_focused && m_focused->firstKeyView() && m_focused->firstKeyView()->focusPolicy() != Qt::NoFocus)
        m_focused->firstKeyView()->setFocus(Qt::ShortcutFocusReason);
}

void FunctionPaneContainerView::updateRootNodeFrame()
{
    QScrollArea *scrollView = enclosingScrollView();
    if (!m_root || !scrollView)
        return;
    const QSizeF size(scrollView->width(), scrollView->height());
    // The tree starts at 5, 5 and gets 13 less than the scroll area each way: an area of 800 by
    // 600 offers 787 by 587. If the root answers with that same size, this view becomes 789 by
    // 589. The root may also answer with a larger size, and the view then outgrows the area and
    // scrolls.
    const QRectF answer = m_root->updateFrameWithRect(QRectF(5, 5, size.width() - 13, size.height() - 13));
    resize(int(std::ceil(answer.width() + 2)), int(std::ceil(answer.height() + 2)));
    // The overlay is not in a layout, so it has to follow each new size by hand.
    m_overlay->setGeometry(rect());
    buildKeyViews();
    // Posted last, when sizes and tab order are settled, with the root node as the sender.
    NotificationCenter::defaultCenter().post(rootNodeFrameDidUpdateNotification(), m_root.get());
}

void FunctionPaneContainerView::populateBottomButtonBar(ButtonBar *bar)
{
    // Without a pane, or when the pane does not want the button, m_popUp stays unset and the menu
    // is never built.
    if (!m_pane || !m_pane->showAvailableSubViewsPopUpButtonIfAvailable())
        return;
    m_popUp = new MyImagePopUpButton(QRect(0, 0, 48, 32),
                                     Images::imageNamed(QStringLiteral("OpenPanesButton.png")));
    m_popUp->setToolTip(
        localizedString(QStringLiteral("_FunctionPaneContainerView_AvailableSubViewsToolTip")));
    bar->addView(m_popUp, false, true);
    buildAvailableSubViewsPopUp();
}

void FunctionPaneContainerView::mousePressEvent(QMouseEvent *event)
{
    if (!m_root) {
        QWidget::mousePressEvent(event);
        return;
    }
    FunctionPaneLayoutGridSplitNode *split = m_root->findSplitNodeClickedAtSplitterAtPoint(event->position());
    // A press beside the splitters finds no node, which also clears a drag left over from before.
    // The event is accepted in both cases, so the moves and the release come to this view.
    m_splitterDragNode = split;
    m_lastDragPosition = event->position();
    event->accept();
}

void FunctionPaneContainerView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_splitterDragNode) {
        // The delta is taken from the last move, not from the press: a press at x 200 with moves
        // to 206 and 209 hands the split 6 and then 3. Adding up from the press would count the
        // first 6 twice.
        const QPointF delta = event->position() - m_lastDragPosition;
        m_lastDragPosition = event->position();
        m_splitterDragNode->dragSplitterWithDeltaX(delta.x(), delta.y());
    }
    QWidget::mouseMoveEvent(event);
}

void FunctionPaneContainerView::mouseReleaseEvent(QMouseEvent *event)
{
    m_splitterDragNode = nullptr;
    // The full layout and the saving of the paths wait for the release, so the preferences are
    // written once per drag and not at every move.
    updateRootNodeFrame();
    saveLayoutGridPaths();
    QWidget::mouseReleaseEvent(event);
}

void FunctionPaneContainerView::focusController(BaseFunctionPaneContainerSubViewController *controller)
{
    m_focused = controller;
    if (!controller)
        return;
    // A sub view that shares its leaf may lie behind another one, so it is brought to the front
    // before its frame is read and highlighted.
    if (FunctionPaneLayoutGridLeafNode *leaf = controller->layoutGridLeafNode();
        leaf && leaf->subViewControllers().size() > 1)
        leaf->makeFrontmostController(controller);
    m_currentFocusedControllerRect = m_targetFocusedControllerRect = controller->containerFrame();
    m_overlay->setGeometry(rect());
    m_overlay->raise();
    m_overlay->show();
    m_overlay->update();
    update();
}

void FunctionPaneContainerView::endFocus()
{
    // Ends only the navigation display. Callers that want the keyboard to go into the sub view
    // call makeControllerFirstResponder first, because that reads m_focused.
    m_focused = nullptr;
    m_overlay->hide();
    update();
}

bool FunctionPaneContainerView::handleEvent(QEvent *event)
{
    // The result tells whether the event was used up. Holding Control and Alt starts the
    // navigation, Tab moves it on, and letting go of either key puts the keyboard focus into the
    // highlighted sub view. A setting of 0 turns all of this off.
    if (UserDefaults::standard().integer(QStringLiteral("keyboardPaneNavigationEnabled")) == 0)
        return false;
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (isModifierKey(key->key())) {
        if (controlAndAlt(modifiersAfter(key))) {
            // A further modifier, or a repeated press, while both keys stay down must not start
            // over, as that would throw away the sub view reached by Tab.
            if (m_focused)
                return true; // already navigating
            // Navigation starts at the sub view that holds the keyboard focus, or at the first one
            // when the focus is elsewhere.
            BaseFunctionPaneContainerSubViewController *controller =
                subViewControllerForView(QApplication::focusWidget());
            if (!controller && !m_controllers.empty())
                controller = m_controllers.front().get();
            focusController(controller);
            return true;
        }
        if (!m_focused)
            return false;
        // One of the two keys has gone up. The focus moves before endFocus clears m_focused, which
        // both this call and the method itself use.
        makeControllerFirstResponder(m_focused);
        endFocus();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && controlAndAlt(key->modifiers())) {
        if (m_controllers.empty())
            return true;
        // With three controllers and the third in focus, the step reaches the end and wraps to the
        // first. When none is in focus the search already gives the end; the short-circuit then
        // avoids stepping past it and the first is taken as well.
        auto it = std::find_if(m_controllers.begin(), m_controllers.end(),
                               [this](const auto &controller) { return controller.get() == m_focused; });
        if (it == m_controllers.end() || ++it == m_controllers.end())
            it = m_controllers.begin();
        focusController(it->get());
        return true;
    }
    // Any other key press goes to the highlighted sub view. If it makes use of the key, navigation
    // ends there; if not, the event is left to others and the overlay stays.
    if (!m_focused || !m_focused->handleEvent(event))
        return false;
    makeControllerFirstResponder(m_focused);
    endFocus();
    return true;
}

void FunctionPaneContainerView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // The tree paints what belongs to it around the sub views; the cover and the hints are drawn
    // by the overlay, which lies above them.
    if (m_root)
        m_root->drawRect(painter, event->rect());
}

void FunctionPaneContainerView::FocusOverlay::paintEvent(QPaintEvent *)
{
    BaseFunctionPaneContainerSubViewController *focused = m_container->m_focused;
    FunctionPaneSubViewContainerView *frame = focused ? focused->view() : nullptr;
    if (!frame)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The bar rectangles come in the frame's own coordinates. The overlay fills the container from
    // 0, 0, so moving them by the frame's position gives overlay coordinates.
    const QPointF origin = frame->geometry().topLeft();
    const QRectF tab = frame->rectForTopBar().translated(origin);
    const QRectF bar = frame->rectForBottomBar().translated(origin);
    // Starts below the tab so that the two covers do not overlap and darken twice. A frame of 300
    // by 200 at 0, 0 with a tab 20 high gives a body at 4, 24 of 292 by 172. The alpha of 153 out
    // of 255 is 60 percent black.
    const QRectF body = QRectF(frame->geometry()).adjusted(4, 4 + tab.height(), -4, -4);
    painter.fillRect(tab, QColor(0, 0, 0, 153));
    painter.fillRect(body, QColor(0, 0, 0, 153));

    // Text with a dark shadow below and to the right.
    const auto drawShadowed = [&painter](const QRectF &rect, int flags, const QString &text) {
        // The shadow goes first, as the white text has to lie on top of it.
        painter.setPen(QColor(0, 0, 0));
        painter.drawText(rect.translated(2, 2), flags, text);
        painter.setPen(Qt::white);
        painter.drawText(rect, flags, text);
    };
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(12);
    painter.setFont(font);
    const QRectF focusRect = m_container->m_currentFocusedControllerRect;
    drawShadowed(QRectF(focusRect.x() + 10, focusRect.y() + 30, focusRect.width() - 20, 80),
                 Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                 localizedString(QStringLiteral("_FunctionPaneContainerView_TabToNextViewString")));

    ButtonBar *buttonBar = focused->bottomButtonBar();
    QWidget *holder = buttonBar ? buttonBar->currentViewContainerView() : nullptr;
    // Without a bottom bar the cover and the hint are all there is to draw.
    if (!holder)
        return;
    int number = 0;
    font.setPixelSize(14);
    painter.setFont(font);
    const QObjectList children = holder->children();
    for (QObject *child : children) {
        auto *button = qobject_cast<QAbstractButton *>(child);
        if (!button)
            continue;
        // Counted before the check for enabled, so a button keeps its number whatever the state of
        // the others: with the second of three disabled, 1 and 3 are drawn. Children that are no
        // buttons are not counted.
        ++number;
        if (!button->isEnabled())
            continue;
        const QString text = QString::number(number);
        // The button's geometry is relative to its holder, so the bar's corner is added to reach
        // overlay coordinates.
        const QRectF place = QRectF(button->geometry()).translated(bar.topLeft());
        drawShadowed(QRectF(place.x(), place.y(), place.width(), place.height()),
                     Qt::AlignHCenter | Qt::AlignVCenter, text);
    }
    // The line about the shortcuts stands just above the bar and appears if there is at least one
    // button, even when all of them are disabled.
    if (number > 0) {
        QFont small = painter.font();
        small.setBold(false);
        small.setPixelSize(10);
        painter.setFont(small);
        drawShadowed(QRectF(bar.x(), bar.y() - 16, bar.width(), 14), Qt::AlignHCenter | Qt::AlignBottom,
                     localizedString(
                         QStringLiteral("_FunctionPaneContainerView_BottomBarShortcutsInformativeString")));
    }
}
