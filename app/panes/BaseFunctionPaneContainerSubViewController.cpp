/*
 * Builds and looks after one sub view: a frame holding a content area, the subclass's content and
 * an optional button bar. The container view is remembered first, then the frame and the content
 * are made, the bar is filled, and the content moves into its area. Afterwards the layout leaf
 * decides whether the content and bar are visible, and the container leads to the pane, its object
 * context and the preference defaults. Widgets are held by guarded pointers because their Qt
 * parents may delete them first; the leaf is a plain pointer, so whoever drops a leaf must reset
 * it here.
 */
#include "app/panes/BaseFunctionPaneContainerSubViewController.h"

#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/ButtonBar.h"
#include "app/panes/FunctionPaneContainerView.h"
#include "app/panes/FunctionPaneLayoutGridBaseNode.h"
#include "app/panes/FunctionPaneLayoutGridLeafNode.h"
#include "app/panes/FunctionPaneSubViewContainerView.h"
#include "app/panes/SubViewControllerRegistry.h"
#include "model/FunctionPaneDescription.h"
#include "platform/foundation/PropertyList.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QVBoxLayout>

BaseFunctionPaneContainerSubViewController::BaseFunctionPaneContainerSubViewController() = default;

BaseFunctionPaneContainerSubViewController::~BaseFunctionPaneContainerSubViewController()
{
    // The leaf is told first, so that it doesn't keep a pointer to a controller that is going
    // away.
    if (m_leaf)
        m_leaf->removeSubViewController(this);
    if (m_subView) {
        // The frame is detached before its deletion so that it can't call back into a
        // half-destroyed controller.
        m_subView->setController(nullptr);
        delete m_subView; // with the content and the bar
    }
    // If the content was a child of the frame, deleting the frame has already set this guarded
    // pointer to null and the line does nothing.
    delete m_contentView; // a content that never found its frame
}

QString BaseFunctionPaneContainerSubViewController::subViewDisplayName()
{
    return QStringLiteral("No Display Name set!");
}

bool BaseFunctionPaneContainerSubViewController::canClose()
{
    return true;
}

bool BaseFunctionPaneContainerSubViewController::canBeMoved()
{
    return true;
}

// This work can't be done in the constructor: the nib name, the content, the bar's items and the
// drop types come from virtual methods, which would resolve to this base class there.
void BaseFunctionPaneContainerSubViewController::initWithFunctionPaneContainerView(
    FunctionPaneContainerView *containerView)
{
    // Set before anything is loaded, so that a subclass building its content or its bar can
    // already reach functionPane() and managedObjectContext().
    m_functionPaneContainerView = containerView;
    m_leaf = nullptr;
    m_numberOfItems = -1;
    loadContainerViewNib();
    loadContentViewNib();
    // Without content the method stops here: the frame stays, and the bar is neither filled nor
    // removed.
    if (!m_contentView || !m_contentArea)
        return;
    m_bottomButtonBar->setSpaceAtTopAndBottom(0);
    m_bottomButtonBar->beginPopulating();
    populateBottomButtonBar();
    m_bottomButtonBar->endPopulating();
    if (!m_bottomButtonBar->hasItems()) {
        // The guarded pointer becomes null with the deletion, which is why later uses of the bar
        // test it first.
        delete m_bottomButtonBar; // the content area takes the bar's place
        m_subView->layoutFrameChildren();
    }
    m_contentView->setParent(m_contentArea);
    m_contentArea->layout()->addWidget(m_contentView);
    // Qt hides a widget when its parent is changed, so the content has to be shown explicitly.
    m_contentView->show();
}

void BaseFunctionPaneContainerSubViewController::loadContainerViewNib()
{
    if (m_subView)
        return;
    m_subView = new FunctionPaneSubViewContainerView;
    m_subView->setController(this);
    // Read once, when the frame is made; a sub view whose accepted types change later must update
    // the frame itself.
    m_subView->setAcceptDrops(!typesForRecievingDrop().isEmpty());
    m_contentArea = new QWidget(m_subView);
    m_contentArea->setObjectName(QStringLiteral("containerView"));
    auto *layout = new QVBoxLayout(m_contentArea);
    layout->setContentsMargins(0, 0, 0, 0);
    m_bottomButtonBar = new ButtonBar(m_subView);
    m_bottomButtonBar->resize(100, 20);
    m_subView->layoutFrameChildren();
}

void BaseFunctionPaneContainerSubViewController::loadContentViewNib()
{
    if (m_contentView)
        return;
    // An empty name means no content, and buildContentView is then not called.
    const QString name = nibName();
    m_contentView = name.isEmpty() ? nullptr : buildContentView(name);
}

QWidget *BaseFunctionPaneContainerSubViewController::buildContentView(const QString &)
{
    return nullptr;
}

// Having no leaf counts as not being frontmost, so the content and bar are hidden. The frame
// itself is not hidden in either case.
void BaseFunctionPaneContainerSubViewController::layoutGridLeafNodeChangedFrontmostController()
{
    const bool frontmost = m_leaf && m_leaf->frontmostController() == this;
    if (!frontmost) {
        if (m_contentView)
            m_contentView->hide();
        if (m_bottomButtonBar)
            m_bottomButtonBar->hide();
    } else {
        // While the frame is being moved, the stacking order and the keyboard focus are left
        // alone.
        if (m_subView && !m_subView->isMoving()) {
            m_subView->raise();
            m_subView->setFocus(Qt::OtherFocusReason);
        }
        if (m_contentView)
            m_contentView->show();
        if (m_bottomButtonBar)
            m_bottomButtonBar->show();
    }
    if (m_subView)
        m_subView->update();
}

BaseFunctionPaneController *BaseFunctionPaneContainerSubViewController::functionPane() const
{
    return m_functionPaneContainerView ? m_functionPaneContainerView->functionPaneController() : nullptr;
}

ObjectContext *BaseFunctionPaneContainerSubViewController::managedObjectContext() const
{
    const BaseFunctionPaneController *pane = functionPane();
    return pane && pane->functionPaneDescription() ? pane->functionPaneDescription()->managedObjectContext()
                                                   : nullptr;
}

bool BaseFunctionPaneContainerSubViewController::drawBackgroundWithGradient() const
{
    return false;
}

void BaseFunctionPaneContainerSubViewController::closeButton()
{
    if (m_functionPaneContainerView)
        m_functionPaneContainerView->closeFunctionPaneWithName(className());
}

// Rounds to whole pixels, so containerFrame() can differ from what was set: an x of 10.6 reads
// back as 11.
void BaseFunctionPaneContainerSubViewController::setContainerFrame(const QRectF &rect)
{
    if (m_subView)
        m_subView->setGeometry(rect.toRect());
}

QRectF BaseFunctionPaneContainerSubViewController::containerFrame() const
{
    return m_subView ? QRectF(m_subView->geometry()) : QRectF();
}

// Controllers in the same leaf are ordered by their stack index. Otherwise the frames' corners
// decide, y before x: a frame at (300, 0) comes before one at (0, 200) because 0 < 200. Corners
// are relative to the parent widget, so the frames compared must share one parent.
int BaseFunctionPaneContainerSubViewController::compareViewOrdering(
    const BaseFunctionPaneContainerSubViewController &other) const
{
    if (m_leaf && m_leaf == other.m_leaf) {
        const QList<BaseFunctionPaneContainerSubViewController *> stack = m_leaf->subViewControllers();
        return stack.indexOf(this) > stack.indexOf(&other) ? 1 : -1;
    }
    const QPointF a = containerFrame().topLeft();
    const QPointF b = other.containerFrame().topLeft();
    if (a.y() != b.y())
        return a.y() < b.y() ? -1 : 1;
    if (a.x() != b.x())
        return a.x() < b.x() ? -1 : 1;
    return 0;
}

// The pane keeps defaults for its sub views under prefixed keys: class "A" and key "b" ask it for
// "A_b". Without a pane the result is an invalid value.
QVariant
BaseFunctionPaneContainerSubViewController::defaultValueForKeyFromFunctionPane(const QString &key) const
{
    const BaseFunctionPaneController *pane = functionPane();
    return pane ? pane->defaultValueForKey(className() + u'_' + key) : QVariant();
}

QVariant BaseFunctionPaneContainerSubViewController::valueForKey(const QString &key) const
{
    const QVariant value = PreferenceSavingPaneController::valueForKey(key);
    return value.isValid() ? value : defaultValueForKeyFromFunctionPane(key);
}

// Pane name "P", class "A" and key "b" give "P_A_b". Without a pane the key starts with the
// underscore, so preferences should be read and written after the container is set.
QString BaseFunctionPaneContainerSubViewController::globalKeyForKey(const QString &key) const
{
    const BaseFunctionPaneController *pane = functionPane();
    const QString paneName = pane ? pane->nameForSavingPreferences() : QString();
    return paneName + u'_' + className() + u'_' + key;
}

QVariant BaseFunctionPaneContainerSubViewController::defaultValueForKey(const QString &key) const
{
    if (key == u"minFrameSize")
        return PropertyList::stringFromSize(QSizeF(200, 150));
    if (key == u"maxFrameSize")
        return PropertyList::stringFromSize(FunctionPaneLayoutGridBaseNode::unlimitedSize());
    return PreferenceSavingPaneController::defaultValueForKey(key);
}

void BaseFunctionPaneContainerSubViewController::saveLayoutGridPath()
{
    // Without a leaf nothing is stored, which removes the stored path.
    setValueForKey(m_leaf ? QVariant(m_leaf->layoutGridPathForController(this)) : QVariant(),
                   QStringLiteral("layoutGridPath"));
}

// Asks for the defaults directly, because valueForKey could return the very path that is to be
// replaced. If neither the sub view nor the pane has a default, an invalid value is stored, which
// removes the path.
void BaseFunctionPaneContainerSubViewController::resetLayoutGridPath()
{
    QVariant path = defaultValueForKey(QStringLiteral("layoutGridPath"));
    if (!path.isValid())
        path = defaultValueForKeyFromFunctionPane(QStringLiteral("layoutGridPath"));
    setValueForKey(path, QStringLiteral("layoutGridPath"));
}

bool BaseFunctionPaneContainerSubViewController::handleEvent(QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !m_bottomButtonBar ||
        !m_bottomButtonBar->currentViewContainerView())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Qt's digit key codes are consecutive, so the difference is the digit; 0 and other keys fall
    // outside 1 to 9 and are left unhandled.
    const int digit = key->key() - Qt::Key_0;
    if (digit < 1 || digit > 9)
        return false;
    int count = 0;
    const QObjectList children = m_bottomButtonBar->currentViewContainerView()->children();
    for (QObject *child : children) {
        auto *button = qobject_cast<QAbstractButton *>(child);
        // The counter advances for buttons alone: with a button, a label and a button as children,
        // the digit 2 picks the third child.
        if (!button || ++count != digit)
            continue;
        // A disabled button takes the key and does nothing, as a click on it would.
        if (button->isEnabled())
            button->click();
        return button->isEnabled();
    }
    return false;
}

QString BaseFunctionPaneContainerSubViewController::nibName() const
{
    return {};
}

void BaseFunctionPaneContainerSubViewController::setNumberOfItemsForDisplayName(int count)
{
    m_numberOfItems = count;
    // Repaints just the top bar, where the count appears; the rectangle is rounded outwards so
    // that fractional edges are covered.
    if (m_subView)
        m_subView->update(m_subView->rectForTopBar().toAlignedRect());
}

// The class operations are static and so not virtual: called from here they would give this base's
// answers. The registry finds the subclass's version by class name; the base's answer serves for
// an unregistered class.
QString BaseFunctionPaneContainerSubViewController::displayName() const
{
    const SubViewControllerClass *registered = SubViewControllerRegistry::classNamed(className());
    return registered ? registered->subViewDisplayName() : subViewDisplayName();
}

bool BaseFunctionPaneContainerSubViewController::classCanClose() const
{
    const SubViewControllerClass *registered = SubViewControllerRegistry::classNamed(className());
    return registered ? registered->canClose() : canClose();
}

bool BaseFunctionPaneContainerSubViewController::classCanBeMoved() const
{
    const SubViewControllerClass *registered = SubViewControllerRegistry::classNamed(className());
    return registered ? registered->canBeMoved() : canBeMoved();
}

// Adding no items here makes initWithFunctionPaneContainerView delete the bar.
void BaseFunctionPaneContainerSubViewController::populateBottomButtonBar() {}

void BaseFunctionPaneContainerSubViewController::subViewWillBeRemoved() {}

QStringList BaseFunctionPaneContainerSubViewController::typesForRecievingDrop() const
{
    return {};
}

Qt::DropAction BaseFunctionPaneContainerSubViewController::validateDrop(const QMimeData *)
{
    return Qt::IgnoreAction;
}

bool BaseFunctionPaneContainerSubViewController::acceptDrop(const QMimeData *)
{
    return false;
}

QString BaseFunctionPaneContainerSubViewController::dropInformativeString() const
{
    return {};
}
