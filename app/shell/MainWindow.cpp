/*
 * Builds the document window and links its widgets to the document and the settings. The
 * constructor joins two controllers, the path of panes and the sidebar list that drives it, puts
 * their views in the split view, then builds the menus and applies the background. Menu actions
 * run on the document or its controller, while the toolbar appears only once showToolbar is
 * called. Two settings observers, one for the background and one for the toolbar's item list,
 * carry changes of those settings into the window. On closing, the document is asked first, then
 * the frame is stored, then the document is told.
 */
#include "app/shell/MainWindow.h"

#include "app/panes/PathPaneContainerController.h"
#include "app/panes/TopLevelPaneListCategory.h"
#include "app/panes/TopLevelPaneListController.h"
#include "app/panes/TopLevelPaneListItem.h"
#include "app/shell/MainWindowSplitView.h"
#include "app/shell/MyDocument.h"
#include "app/shell/ShellRegistry.h"
#include "app/ui/BaseSheet.h"
#include "app/ui/FieldBinding.h"
#include "model/FunctionPaneDescription.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"

#include "app/shell/MyDocumentController.h"
#include "app/shell/QuitShortcut.h"
#include "platform/foundation/LocalizedString.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QPalette>
#include <QPixmap>
#include <QToolBar>

namespace {

const QString backgroundKey = QStringLiteral("mainWindowToolbarBackground");

} // namespace

// Keeps the flag beside QAction's own state, so reallyEnabled() tells what was last asked for
// here, even if something calls setEnabled directly.
void MainWindowPrintToolbarItem::setReallyEnabled(bool enabled)
{
    m_enabled = enabled;
    setEnabled(enabled);
}

QString MainWindow::toolbarIdentifier()
{
    return QStringLiteral("MainWindowToolbar");
}

// The document may be null: the title is then empty and buildMenus adds nothing. The path
// container is made in the initialiser list because the sidebar controller needs its pointer, and
// both must exist before their views go into the split.
MainWindow::MainWindow(MyDocument *document)
    : m_document(document),
      m_pathPaneContainerController(std::make_unique<PathPaneContainerController>(document))
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(document ? document->displayName() : QString());
    resize(1000, 700);
    m_topLevelPaneListController =
        std::make_unique<TopLevelPaneListController>(m_pathPaneContainerController.get());
    m_splitView = new MainWindowSplitView(this);
    m_splitView->setSidebarView(m_topLevelPaneListController->view());
    m_splitView->setPaneAreaView(m_pathPaneContainerController->view());
    setCentralWidget(m_splitView);

    buildMenus();
    updateBackgroundColor();
    // The callback captures this, so the returned handle is kept and the destructor removes the
    // observer with it.
    m_backgroundObserver = UserDefaults::standard().observe(backgroundKey, [this](const QString &) {
        // Hiding and showing the toolbar repaints the title and toolbar area in the new background.
        const bool visible = m_toolbar && m_toolbar->isVisible();
        // The visibility was read before this hide, so a toolbar that was not showing stays hidden
        // after the repaint.
        if (m_toolbar)
            m_toolbar->hide();
        updateBackgroundColor();
        if (m_toolbar)
            m_toolbar->setVisible(visible);
    });
}

MainWindow::~MainWindow()
{
    // Both callbacks hold this window's pointer; left registered, the next change of either
    // setting would call into a destroyed window.
    UserDefaults::standard().removeObserver(m_backgroundObserver);
    UserDefaults::standard().removeObserver(m_toolbarObserver);
}

// Takes the first sidebar item whose path begins with the search pane, going through the
// categories in order. If no item does, the selection and the path stay as they are.
void MainWindow::showSearchPane()
{
    if (!m_topLevelPaneListController)
        return;
    for (const auto &category : m_topLevelPaneListController->items()) {
        for (const auto &entry : category->items()) {
            const TopLevelPaneListItem::Path &panes = entry->paneDescriptions();
            if (panes.isEmpty() || panes.front()->functionPaneName() != u"SearchPane")
                continue;
            m_topLevelPaneListController->setSelectedItem(entry.get());
            // Selecting the item can leave further panes open behind the search pane, so a path
            // of, say, three panes is cut back to index 0. A path of one pane is left alone.
            if (m_pathPaneContainerController &&
                m_pathPaneContainerController->functionPaneDescriptions().size() > 1)
                m_pathPaneContainerController->removeAllFunctionPanesToIndex(0);
            return;
        }
    }
}

// The sheet comes from the shell registry as a function, so this window needs no knowledge of its
// class. Without a document context or a registered opener the command does nothing.
void MainWindow::findMissingCoordinates()
{
    ObjectContext *context = m_document ? m_document->managedObjectContext() : nullptr;
    const ShellRegistry::SheetOpener &open = ShellRegistry::findMissingCoordinatesSheet();
    if (!context || !open)
        return;
    open(*context, this);
}

// Without a document or its controller the window gets no menus at all, the Edit menu included,
// and m_printMenuItem stays null. Past that return m_document is known to be set, which is why the
// actions below use it without asking again.
void MainWindow::buildMenus()
{
    MyDocumentController *controller = m_document ? m_document->documentController() : nullptr;
    if (!controller)
        return;
    QMenu *file = menuBar()->addMenu(localizedString(QStringLiteral("_MainWindowMenu_File")));
    // Adds one File entry: the key is looked up as a localized label, and an empty QKeySequence
    // means no shortcut. The window is the connection's context object, so the actions stop being
    // called once it is destroyed. The action is returned for callers that need to keep it.
    auto item = [&](const char *key, QKeySequence shortcut, auto action) {
        QAction *made = file->addAction(localizedString(QString::fromLatin1(key)));
        made->setShortcut(shortcut);
        connect(made, &QAction::triggered, this, action);
        return made;
    };
    item("_MainWindowMenu_New", QKeySequence::New, [controller] { controller->newDocument(); });
    item("_MainWindowMenu_Open", QKeySequence::Open, [controller] { controller->openDocument(); });
    item("_MainWindowMenu_ImportGedcom", QKeySequence(), [controller] { controller->importGedcomFile(); });
    item("_MainWindowMenu_AddGedcom", QKeySequence(), [this] { m_document->addGedcomFile(); });
    item("_MainWindowMenu_MergeGedcom", QKeySequence(), [this] { m_document->mergeGedcomFile(); });
    item("_MainWindowMenu_ImportAddressBook", QKeySequence(),
         [this] { (void)m_document->openAdressBookImport(); }); // the sheet keeps itself while shown
    item("_MainWindowMenu_ExportGedcom", QKeySequence(),
         [this] { (void)m_document->exportGedcomFile(); }); // a failure was shown to the user
    item("_MainWindowMenu_PartialGedcomExport", QKeySequence(),
         [this] { m_document->openPartialGedcomExportSheet(); });
    file->addSeparator();
    item("_MainWindowMenu_Find", QKeySequence::Find, [this] { showSearchPane(); });
    item("_MainWindowMenu_FindMissingCoordinates", QKeySequence(), [this] { findMissingCoordinates(); });
    file->addSeparator();
    item("_MainWindowMenu_Save", QKeySequence::Save, [this] {
        // A name typed and saved without leaving its field is saved too.
        FieldBinding::commitEditingInWindow(this);
        m_document->saveDocument(this);
    });
    item("_MainWindowMenu_Close", QKeySequence::Close, [this] { close(); });
    file->addSeparator();
    item("_MainWindowMenu_Preferences", QKeySequence::Preferences, [this] { preferences(); });
    // Kept in a member because setPrintingEnabled switches it later. It starts disabled, as no
    // pane has reported yet that it can print.
    m_printMenuItem = item("_MainWindowMenu_Print", QKeySequence::Print, [this] { print(); });
    m_printMenuItem->setEnabled(false);
    file->addSeparator();
    item("_MainWindowMenu_Quit", quitShortcut(), [controller] { controller->terminate(); });

    buildEditMenu();

    QMenu *help = menuBar()->addMenu(localizedString(QStringLiteral("_MainWindowMenu_Help")));
    connect(help->addAction(localizedString(QStringLiteral("_MainWindowMenu_QuickStartGuide"))),
            &QAction::triggered, controller, &MyDocumentController::openQuickstartGuide);
    connect(help->addAction(localizedString(QStringLiteral("_MainWindowMenu_SendFeedback"))),
            &QAction::triggered, controller, &MyDocumentController::sendFeedback);
    help->addSeparator();
    connect(help->addAction(localizedString(QStringLiteral("_MainWindowMenu_CheckForUpdates"))),
            &QAction::triggered, controller, &MyDocumentController::checkForUpdates);
}

// The toolbar and its observer are made on the first call only; a later call refills the same
// toolbar and shows it again, so the settings observer is never registered twice.
void MainWindow::showToolbar()
{
    if (!m_toolbar) {
        m_toolbar = new QToolBar(this);
        m_toolbar->setObjectName(toolbarIdentifier());
        m_toolbar->setMovable(false);
        m_toolbar->setFloatable(false);
        m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        m_toolbar->setIconSize(QSize(32, 32));
        // With this policy a right click emits the signal connected below, instead of reaching
        // QMainWindow's own menu for hiding toolbars.
        m_toolbar->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m_toolbar, &QToolBar::customContextMenuRequested, this,
                &MainWindow::showToolbarCustomisationMenu);
        addToolBar(Qt::TopToolBarArea, m_toolbar);
        // This is how a new item list reaches the window: setToolbarItemIdentifiers only stores
        // it, and each window that has made its toolbar rebuilds on the change of the key.
        m_toolbarObserver = UserDefaults::standard().observe(toolbarConfigurationKey(),
                                                             [this](const QString &) { rebuildToolbar(); });
    }
    rebuildToolbar();
    m_toolbar->show();
}

// Smooth scaling down to a single pixel blends the whole picture, so that pixel serves as its
// average colour. If the picture can't be loaded, a fixed light brown stands in as the colour.
QBrush MainWindow::woodColor()
{
    const QImage wood = Images::imageNamed(QStringLiteral("Wood.png"));
    // The texture's average colour goes with it: what paints with the brush's colour instead of its
    // texture (the toolbar's gradient) would take black otherwise.
    const QColor average =
        wood.isNull() ? QColor(0xa9, 0x78, 0x4c)
                      : wood.scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).pixelColor(0, 0);
    return QBrush(average, QPixmap::fromImage(wood));
}

// Runs once from the constructor and again on each change of the setting. A value other than 0 or
// 1 leaves the present palette in place.
void MainWindow::updateBackgroundColor()
{
    const qint64 style = UserDefaults::standard().integer(backgroundKey);
    if (style != 0 && style != 1)
        return;
    // Starting from an empty palette matters for style 0: setting it drops the roles an earlier
    // wood style had set, and the window takes the inherited colours again.
    QPalette palette;
    if (style == 1) {
        const QBrush wood = woodColor();
        palette.setBrush(QPalette::Window, wood);
        palette.setColor(QPalette::Button, wood.color());
        // Labels dark on the light-brown wood; a disabled item's faded towards it, so that it looks
        // disabled.
        const QColor text = wood.color().lightnessF() > 0.35 ? QColor(0x20, 0x14, 0x0a) : QColor(Qt::white);
        // Halfway between text and wood, channel by channel. With the fallback brown (169, 120,
        // 76), whose lightness is about 0.48, the text is the dark (32, 20, 10) and the faded
        // colour comes to about (100, 70, 43).
        const QColor faded = QColor::fromRgbF((text.redF() + wood.color().redF()) / 2,
                                              (text.greenF() + wood.color().greenF()) / 2,
                                              (text.blueF() + wood.color().blueF()) / 2);
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText}) {
            palette.setColor(QPalette::Active, role, text);
            palette.setColor(QPalette::Inactive, role, text);
            palette.setColor(QPalette::Disabled, role, faded);
        }
    }
    setPalette(palette);
    setAutoFillBackground(true);
    update();
}

// The document's path is part of both keys, so a document never saved to a file has nowhere to
// keep its frame and is skipped.
void MainWindow::storeFrame()
{
    if (!m_document || m_document->fileURL().isEmpty())
        return;
    // A maximised window keeps the frame it returns to, and comes back maximised.
    const bool maximized = isMaximized();
    UserDefaults::standard().setValue(MyDocument::windowPositionKeyForPath(m_document->fileURL()),
                                      MyDocument::stringFromRect(maximized ? normalGeometry() : geometry()));
    // The flag exists only for a maximised window. Removing it otherwise keeps an earlier true
    // from outliving a later close at normal size.
    const QString maximizedKey = MyDocument::windowMaximizedKeyForPath(m_document->fileURL());
    if (maximized)
        UserDefaults::standard().setValue(maximizedKey, true);
    else
        UserDefaults::standard().removeValue(maximizedKey);
    UserDefaults::standard().synchronize();
}

// The document can refuse, in which case the event is ignored, the window stays open and nothing
// is stored.
void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_document && !m_document->canCloseDocument()) {
        event->ignore();
        return;
    }
    // The frame is stored while the window is still open, and the document is told last: it owns
    // this window, so nothing here should touch the window after that call.
    storeFrame();
    event->accept();
    if (m_document)
        m_document->windowDidClose();
}
