// The main window's toolbar: its items, their actions, and the user's choice of items.

#include "app/shell/MainWindow.h"

#include "app/panes/PathPaneContainerController.h"
#include "app/panes/TopLevelPaneListController.h"
#include "app/shell/MyDocument.h"
#include "app/shell/MyDocumentController.h"
#include "model/BaseObject.h"
#include "model/ContextOperations.h"
#include "model/Family.h"
#include "model/Person.h"
#include "model/Source.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"

#include <QMenu>
#include <QToolBar>
#include <QWidgetAction>

namespace {

QString identifier(const char *text)
{
    return QString::fromLatin1(text);
}

// A static inside a function is created at first use, so a feature can register whatever the order
// in which the program's globals are initialised. The one handler serves every window.
MainWindow::EditLabelsHandler &editLabelsHandler()
{
    static MainWindow::EditLabelsHandler handler;
    return handler;
}

MainWindow::QuickAccessMenuProvider &quickAccessMenuProvider()
{
    static MainWindow::QuickAccessMenuProvider provider;
    return provider;
}

// Made without a parent, because the toolbar takes ownership when the widget is added. A flexible
// spacer expands into the free room, so the two in the default list push the item between them
// towards the middle.
QWidget *spacer(bool flexible)
{
    auto *space = new QWidget;
    if (flexible)
        space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    else
        space->setFixedWidth(16);
    return space;
}

} // namespace

QString MainWindow::flexibleSpaceIdentifier()
{
    return QStringLiteral("FlexibleSpace");
}

QString MainWindow::spaceIdentifier()
{
    return QStringLiteral("Space");
}

QString MainWindow::separatorIdentifier()
{
    return QStringLiteral("Separator");
}

QString MainWindow::toolbarConfigurationKey()
{
    // Gives "MainWindowToolbar_ItemIdentifiers", the key that showToolbar observes and the list is
    // read from and stored under.
    return toolbarIdentifier() + QStringLiteral("_ItemIdentifiers");
}

QStringList MainWindow::toolbarDefaultItemIdentifiers()
{
    return {identifier("AddPerson"),       identifier("AddFamily"),   identifier("AddSource"),
            flexibleSpaceIdentifier(),     identifier("QuickAccessMenu"), flexibleSpaceIdentifier(),
            identifier("EditLabels"),      identifier("Preferences"), spaceIdentifier(),
            identifier("Print")};
}

// "QuickAccessMenu" is not among them: once removed it stays away from that configuration.
QStringList MainWindow::toolbarAllowedItemIdentifiers()
{
    return {identifier("AddPerson"), identifier("AddFamily"),   identifier("AddSource"),
            identifier("EditLabels"), identifier("Print"),      identifier("Preferences"),
            flexibleSpaceIdentifier(), spaceIdentifier(),       separatorIdentifier()};
}

void MainWindow::setEditLabelsHandler(EditLabelsHandler handler)
{
    editLabelsHandler() = std::move(handler);
}

void MainWindow::setQuickAccessMenuProvider(QuickAccessMenuProvider provider)
{
    quickAccessMenuProvider() = std::move(provider);
}

QStringList MainWindow::toolbarItemIdentifiers()
{
    // Asking isValid rather than isEmpty keeps a stored empty list apart from no list: the first
    // gives an empty toolbar, the second the default items.
    const QVariant stored = UserDefaults::standard().value(toolbarConfigurationKey());
    return stored.isValid() ? stored.toStringList() : toolbarDefaultItemIdentifiers();
}

// Only stores the list. The windows rebuild because they observe this key, so no window needs to
// be told here.
void MainWindow::setToolbarItemIdentifiers(const QStringList &identifiers)
{
    UserDefaults::standard().setValue(toolbarConfigurationKey(), identifiers);
}

// Makes the actions only; spaces and separators are added by rebuildToolbar and give nullptr here,
// as unknown names do. Each call makes a new action owned by the window, and for "Print" it also
// redirects m_printToolbarItem to the new one.
QAction *MainWindow::toolbarItemForItemIdentifier(const QString &itemIdentifier)
{
    struct Item {
        const char *identifier;
        void (MainWindow::*action)();
    };
    // Identifiers double as parts of resource names. "Print" leads to the label
    // "_MainWindowToolbar_Print", the tip "_MainWindowToolbar_Print_ToolTip" and the picture
    // "ToolbarPrint.png", so a new row needs all three.
    static constexpr Item items[] = {
        {"AddPerson", &MainWindow::addPerson},   {"AddFamily", &MainWindow::addFamily},
        {"AddSource", &MainWindow::addSource},   {"EditLabels", &MainWindow::editLabels},
        {"Preferences", &MainWindow::preferences}, {"Print", &MainWindow::print},
    };
    if (itemIdentifier == u"QuickAccessMenu") {
        // The button is supplied from outside for this window. With no provider, or when it
        // returns nothing, the item is left out of the toolbar.
        QWidget *popUpButton = quickAccessMenuProvider() ? quickAccessMenuProvider()(this) : nullptr;
        if (!popUpButton)
            return nullptr;
        auto *item = new QWidgetAction(this);
        item->setObjectName(itemIdentifier);
        item->setText(localizedString(QStringLiteral("_MainWindowToolbar_QuickAccessMenu")));
        item->setToolTip(localizedString(QStringLiteral("_MainWindowToolbar_QuickAccessMenu_ToolTip")));
        popUpButton->setToolTip(item->toolTip());
        // The button's present size becomes its minimum, so the toolbar's layout can't squeeze it.
        popUpButton->setMinimumSize(popUpButton->size());
        // The action takes ownership of the button, so deleting the action in a rebuild deletes
        // the button too.
        item->setDefaultWidget(popUpButton);
        return item;
    }
    if (itemIdentifier == u"EditLabels" && !editLabelsHandler())
        return nullptr;
    for (const Item &item : items) {
        if (itemIdentifier != QLatin1String(item.identifier))
            continue;
        const QString label = localizedString(QStringLiteral("_MainWindowToolbar_") + itemIdentifier);
        const QIcon icon(QPixmap::fromImage(Images::imageNamed(
            QStringLiteral("Toolbar") + itemIdentifier + QStringLiteral(".png"), QSize(32, 32))));
        QAction *action = nullptr;
        if (itemIdentifier == u"Print") {
            m_printToolbarItem = new MainWindowPrintToolbarItem(icon, label, this);
            m_printToolbarItem->setReallyEnabled(false);
            action = m_printToolbarItem;
        } else {
            action = new QAction(icon, label, this);
        }
        action->setObjectName(itemIdentifier);
        // The tip says what the item does, beyond its label.
        action->setToolTip(localizedString(QStringLiteral("_MainWindowToolbar_") + itemIdentifier +
                                           QStringLiteral("_ToolTip")));
        connect(action, &QAction::triggered, this, item.action);
        return action;
    }
    return nullptr;
}

// Throws out every item and makes the whole list anew, in its stored order. Identifiers that yield
// no action are skipped without changing the stored list, so they can appear on a later rebuild.
void MainWindow::rebuildToolbar()
{
    if (!m_toolbar)
        return;
    // actions() returns a list of its own, so removing entries inside the loop doesn't disturb it.
    // Deletion is deferred because a rebuild may run while one of these actions is still being
    // handled.
    for (QAction *old : m_toolbar->actions()) {
        m_toolbar->removeAction(old);
        // Ours and the toolbar's own holders of the spaces go with their widgets.
        if (old->parent() == this || old->parent() == m_toolbar)
            old->deleteLater();
    }
    // The old print item is on its way to deletion. If the new list has no "Print", the pointer
    // stays null and setPrintingEnabled passes over it.
    m_printToolbarItem = nullptr;
    for (const QString &item : toolbarItemIdentifiers()) {
        if (item == flexibleSpaceIdentifier() || item == spaceIdentifier())
            m_toolbar->addWidget(spacer(item == flexibleSpaceIdentifier()));
        else if (item == separatorIdentifier())
            m_toolbar->addSeparator();
        else if (QAction *action = toolbarItemForItemIdentifier(item))
            m_toolbar->addAction(action);
    }
    // A new print item starts disabled; the shown pane's answer decides.
    if (m_printToolbarItem)
        m_printToolbarItem->setReallyEnabled(m_printingEnabled);
}

void MainWindow::showToolbarCustomisationMenu(const QPoint &position)
{
    QMenu menu;
    QStringList current = toolbarItemIdentifiers();
    for (const QString &item : toolbarAllowedItemIdentifiers()) {
        // These may occur several times in a list, as the flexible space does in the default one,
        // so a single check mark could not stand for them.
        if (item == flexibleSpaceIdentifier() || item == spaceIdentifier() || item == separatorIdentifier())
            continue;
        if (item == u"EditLabels" && !editLabelsHandler())
            continue; // nothing to put there yet
        QAction *entry = menu.addAction(localizedString(QStringLiteral("_MainWindowToolbar_") + item));
        entry->setCheckable(true);
        entry->setChecked(current.contains(item));
        // Connected after setChecked, so showing the current state doesn't count as a change by
        // the user.
        connect(entry, &QAction::toggled, this, [item](bool on) {
            // The list is read afresh at the moment of the click. An item switched on goes to the
            // end: taking "AddPerson" out of the default list and putting it back places it after
            // "Print". Switching off removes every occurrence.
            QStringList items = toolbarItemIdentifiers();
            if (on && !items.contains(item))
                items.append(item);
            else if (!on)
                items.removeAll(item);
            setToolbarItemIdentifiers(items);
        });
    }
    // exec blocks until the menu closes, which lets the menu live on the stack.
    menu.exec(m_toolbar->mapToGlobal(position));
}

// The answer is remembered as well as applied, because a rebuild replaces the toolbar item and
// must give the new one the same state. Either item may be absent: the menu's without a
// controller, the toolbar's when the user removed it.
void MainWindow::setPrintingEnabled(bool enabled)
{
    m_printingEnabled = enabled;
    if (m_printMenuItem)
        m_printMenuItem->setEnabled(enabled);
    if (m_printToolbarItem)
        m_printToolbarItem->setReallyEnabled(enabled);
}

// Shared last step of the three add commands. A null object leaves the selection and the path
// untouched.
void MainWindow::openEditorOf(BaseObject *object)
{
    if (!object)
        return;
    // The editor starts a path of its own, outside every sidebar item.
    m_topLevelPaneListController->setSelectedItem(nullptr);
    if (const std::shared_ptr<FunctionPaneDescription> description =
            object->objectEditFunctionPaneDescription())
        m_pathPaneContainerController->appendFunctionPaneWithFunctionPaneDescription(description);
}

// The record is created in the document's context first and then handed to its editor, so it
// already exists while the user fills it in; the family and source commands work the same way.
void MainWindow::addPerson()
{
    if (m_document)
        openEditorOf(ContextOperations::createNewPerson(*m_document->managedObjectContext()));
}

void MainWindow::addFamily()
{
    if (m_document)
        openEditorOf(ContextOperations::createNewFamily(*m_document->managedObjectContext()));
}

void MainWindow::addSource()
{
    if (m_document)
        openEditorOf(ContextOperations::createNewSource(*m_document->managedObjectContext()));
}

// The handler is checked again at the click, since it may have been emptied after this item was
// made.
void MainWindow::editLabels()
{
    if (editLabelsHandler())
        editLabelsHandler()(this);
}

void MainWindow::preferences()
{
    if (m_document && m_document->documentController())
        m_document->documentController()->openPreferences();
}

void MainWindow::print()
{
    if (m_document)
        m_document->printDocument(this);
}
