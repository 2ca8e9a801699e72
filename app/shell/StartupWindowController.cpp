/*
 * Runs the start window, from building it to reacting to its buttons, keys and closing. The first
 * open() builds the window through loadNib; every open() then refills the list of recent
 * documents, redraws the table from it, places the focus and shows the window. Table rows and
 * m_recentDocuments share their indexes, so the list must not change without a call to
 * reloadTable. The buttons pass their work to the document controller, the tutorial controller or
 * the desktop, and the window is hidden, not destroyed, once a document is there.
 */
#include "app/shell/StartupWindowController.h"

#include "app/shell/MyDocumentController.h"
#include "app/shell/QuitShortcut.h"
#include "app/shell/StartupWindowViews.h"
#include "app/shell/TutorialController.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The values are the table's column indexes, so their order must match the header labels set in
// loadNib, and their number the column count of 3.
enum Column { IconColumn, NameColumn, LastOpenedColumn };

// Judges by the path text alone, without touching the disk. The slashes belong to the patterns:
// "/home/ann/.local/share/Trash/files/a" matches the second one, while a folder merely called
// "Trash" with no "files" below it does not.
bool isInTrash(const QString &path)
{
    return path.contains(QStringLiteral("/.Trash/")) || path.contains(QStringLiteral("/Trash/files/"));
}

} // namespace

StartupWindowController::StartupWindowController(MyDocumentController *documentController)
    : m_documentController(documentController)
{
}

// The window has no parent widget to delete it. The QPointer is null if it was never built, and
// deleting null does nothing.
StartupWindowController::~StartupWindowController()
{
    delete m_window;
}

// Builds the window once; later calls return at the first test. Widgets are created without a
// parent and become children of the window when the layouts holding them are joined to the
// window's layout, so they are destroyed with it.
void StartupWindowController::loadNib()
{
    if (m_window)
        return;
    auto *window = new StartupWindowContentView;
    window->setWindowTitle(localizedString(QStringLiteral("_AppName")));
    window->setObjectName(QStringLiteral("StartupWindow"));
    window->resize(640, 440);

    auto *header = new StartupWindowHeaderView;
    auto *animation = new StartupAnimationView;
    animation->setObjectName(QStringLiteral("StartupAnimation"));

    m_recentDocumentsTableView = new QTableWidget(0, 3);
    m_recentDocumentsTableView->setObjectName(QStringLiteral("recentDocumentsTableView"));
    m_recentDocumentsTableView->setHorizontalHeaderLabels(
        {QString(), localizedString(QStringLiteral("_StartupWindow_RecentDocumentsNameColumn")),
         localizedString(QStringLiteral("_StartupWindow_RecentDocumentsLastOpenedColumn"))});
    m_recentDocumentsTableView->verticalHeader()->hide();
    m_recentDocumentsTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_recentDocumentsTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_recentDocumentsTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_recentDocumentsTableView->setShowGrid(false);
    m_recentDocumentsTableView->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    connect(m_recentDocumentsTableView, &QTableWidget::cellDoubleClicked, this,
            [this] { openSelectedRecentDocument(); });
    m_recentDocumentsTableView->installEventFilter(this); // Return opens the selected document
    // Tab leaves the list for the commands (the arrows walk its rows), not from cell to cell.
    m_recentDocumentsTableView->setTabKeyNavigation(false);

    // The key serves both as the localization key and as the object name. open() finds the
    // new-file button by that name, so changing the key means changing it there too.
    auto button = [&](const char *key, void (StartupWindowController::*action)()) {
        auto *made = new StartupWindowButton(localizedString(QString::fromLatin1(key)));
        made->setObjectName(QString::fromLatin1(key));
        connect(made, &QPushButton::clicked, this, action);
        return made;
    };
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(button("_StartupWindow_NewFileButton", &StartupWindowController::newDocument));
    buttons->addWidget(button("_StartupWindow_OpenFileButton", &StartupWindowController::openDialog));
    buttons->addWidget(
        button("_StartupWindow_ImportGedcomButton", &StartupWindowController::openGedComDialog));
    buttons->addSpacing(12);
    buttons->addWidget(button("_StartupWindow_TutorialButton", &StartupWindowController::showTutorial));
    buttons->addWidget(button("_StartupWindow_QuickStartGuideButton", &StartupWindowController::openGuide));
    buttons->addWidget(button("_StartupWindow_VisitWebSiteButton", &StartupWindowController::visitARB));
    buttons->addWidget(button("_StartupWindow_SupportButton", &StartupWindowController::visitSupport));
    buttons->addStretch();

    auto *left = new QVBoxLayout;
    left->addWidget(header);
    left->addWidget(animation, 1);
    left->addLayout(buttons);

    auto *recentLabel = new QLabel(localizedString(QStringLiteral("_StartupWindow_RecentDocumentsTitle")));
    auto *right = new QVBoxLayout;
    right->addWidget(recentLabel);
    right->addWidget(m_recentDocumentsTableView, 1);

    auto *columns = new QHBoxLayout;
    columns->addLayout(left, 2);
    columns->addLayout(right, 3);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(button("_StartupWindow_QuitButton", &StartupWindowController::quit));

    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(18, 14, 18, 12);
    layout->addLayout(columns, 1);
    layout->addSpacing(16);
    layout->addLayout(bottom);
    // Lets eventFilter see the window's Close events.
    window->installEventFilter(this);
    // The commands of the main window's menus, while this window stands in for it.
    const std::pair<QKeySequence, void (StartupWindowController::*)()> shortcuts[] = {
        {QKeySequence::New, &StartupWindowController::newDocument},
        {QKeySequence::Open, &StartupWindowController::openDialog},
        {quitShortcut(), &StartupWindowController::quit},
    };
    // A QShortcut works by default wherever the focus is inside its window, so these keys also act
    // while the recent list has the focus.
    for (const auto &[keys, action] : shortcuts) {
        auto *shortcut = new QShortcut(keys, window);
        connect(shortcut, &QShortcut::activated, this, action);
    }
    m_window = window;
}

// Closing the start window while no document is open leaves nothing to work with: the program quits.
bool StartupWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // After open() the first row is current but not selected. Return therefore selects row 0 here
    // and then opens it; without that step openSelectedRecentDocument would find an empty
    // selection and do nothing.
    if (watched == m_recentDocumentsTableView && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The row the keyboard stands on counts as chosen even before it is selected.
            if (m_recentDocumentsTableView->selectedItems().isEmpty() &&
                m_recentDocumentsTableView->currentRow() >= 0)
                m_recentDocumentsTableView->selectRow(m_recentDocumentsTableView->currentRow());
            openSelectedRecentDocument();
            return true;
        }
    }
    // Only a close that comes from the window system is spontaneous, such as a click on the title
    // bar's close button. Hiding the window through close() sends no Close event and so cannot end
    // the program.
    if (watched == m_window && event->type() == QEvent::Close && event->spontaneous() &&
        m_documentController->documents().isEmpty()) {
        // Waits for the event loop, so that terminate() does not run in the middle of the close
        // event. The controller is both the timer's context and the captured pointer: the call is
        // dropped if it is destroyed first, and does not depend on this object.
        QTimer::singleShot(0, m_documentController,
                           [controller = m_documentController] { controller->terminate(); });
    }
    return QObject::eventFilter(watched, event);
}

// Can be called again while the window is visible: the list is rebuilt from the controller's
// current paths and the window is centred and raised anew. The sender is not used.
void StartupWindowController::open(const QObject *)
{
    loadNib();
    m_recentDocuments.clear();
    for (const QString &path : m_documentController->recentDocumentURLs()) {
        if (!isInTrash(path))
            m_recentDocuments.append(path);
    }
    // Must come before the focus is placed, which depends on the new row count.
    reloadTable();
    // The keyboard starts on the most recent document, or on the first button without one.
    if (m_recentDocumentsTableView->rowCount() > 0) {
        // Stands on it without selecting it: a click elsewhere chooses nothing by surprise.
        m_recentDocumentsTableView->setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
        m_recentDocumentsTableView->setFocus();
    } else if (auto *first =
                   m_window->findChild<QPushButton *>(QStringLiteral("_StartupWindow_NewFileButton"))) {
        first->setFocus();
    }
    // The available geometry leaves out panels and docks, so the window is centred in the space
    // that is really free.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = m_window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

// Hides the window instead of closing it, so it keeps its widgets for the next open().
void StartupWindowController::close(const QObject *)
{
    if (m_window)
        m_window->hide();
}

// A window not yet built counts as not open.
bool StartupWindowController::isOpen() const
{
    return m_window && m_window->isVisible();
}

// Makes the rows match m_recentDocuments one to one. The table takes ownership of each item, and
// clearContents deletes the old ones but keeps the header labels.
void StartupWindowController::reloadTable()
{
    QTableWidget *table = m_recentDocumentsTableView;
    table->clearContents();
    table->setRowCount(int(m_recentDocuments.size()));
    const QFileIconProvider icons;
    const QString dateFormat = QLocale().dateTimeFormat(QLocale::ShortFormat);
    for (int row = 0; row < m_recentDocuments.size(); ++row) {
        const QFileInfo info(m_recentDocuments[row]);
        auto *icon = new QTableWidgetItem(icons.icon(info), QString());
        table->setItem(row, IconColumn, icon);
        // Drops only the last suffix: "Smith.old.abc" is shown as "Smith.old".
        table->setItem(row, NameColumn, new QTableWidgetItem(info.completeBaseName()));
        // The date shown is the file's last modification. A file that no longer exists keeps its
        // row, with an empty date.
        const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
        table->setItem(
            row, LastOpenedColumn,
            new QTableWidgetItem(modified.isValid() ? QLocale().toString(modified, dateFormat) : QString()));
    }
    table->resizeColumnToContents(IconColumn);
    table->resizeColumnToContents(LastOpenedColumn);
}

// Needs a current row and a selection, because open() sets a current row that the user has not
// chosen. The row is checked against the list before it is used as an index.
void StartupWindowController::openSelectedRecentDocument()
{
    if (!m_recentDocumentsTableView)
        return;
    const int row = m_recentDocumentsTableView->currentRow();
    const QList<QTableWidgetItem *> selected = m_recentDocumentsTableView->selectedItems();
    if (row < 0 || row >= m_recentDocuments.size() || selected.isEmpty())
        return;
    // A copy, so the path stays valid even if open() rebuilds the list while the document is being
    // opened.
    const QString path = m_recentDocuments[row];
    if (!QFileInfo::exists(path))
        return;
    m_documentController->openDocumentWithContentsOfURL(path, true);
    // Looks at the open documents and not at the outcome of this call: the window stays if there
    // are none, and hides if another document was open already.
    if (!m_documentController->documents().isEmpty())
        close(this);
}

// Hides the window without looking at the document list, unlike the two dialogs below.
void StartupWindowController::newDocument()
{
    m_documentController->newDocument();
    close(this);
}

// The document list is read after the call returns; if it is still empty, the start window stays
// for another choice.
void StartupWindowController::openDialog()
{
    m_documentController->openDocument();
    if (!m_documentController->documents().isEmpty())
        close(this);
}

void StartupWindowController::openGedComDialog()
{
    m_documentController->importGedcomFile();
    if (!m_documentController->documents().isEmpty())
        close(this);
}

// The start window stays open behind the tutorial, as it does for the guide and the web pages.
void StartupWindowController::showTutorial()
{
    TutorialController::sharedTutorialController()->openTutorial();
}

void StartupWindowController::openGuide()
{
    m_documentController->openQuickstartGuide();
}

// The address comes from the user defaults; with none set the button does nothing. visitSupport
// works the same way with its own key.
void StartupWindowController::visitARB()
{
    const QString base = UserDefaults::standard().string(QStringLiteral("WebServiceBaseURL"));
    if (!base.isEmpty())
        QDesktopServices::openUrl(QUrl(base));
}

void StartupWindowController::visitSupport()
{
    const QString page = UserDefaults::standard().string(QStringLiteral("supportPageURL"));
    if (!page.isEmpty())
        QDesktopServices::openUrl(QUrl(page));
}

void StartupWindowController::quit()
{
    m_documentController->terminate();
}
