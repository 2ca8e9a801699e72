/*
 * Imports a sample GEDCOM file into a fresh store for each test, shows the document's main window
 * and drives it with simulated mouse and keyboard input. SetUp installs scripted answers for
 * alerts and file choices before the import, so that nothing waits for a user, and TearDown undoes
 * the global parts. The click helpers share one path: model index, scroll into view, then a click
 * at the centre of the visual rectangle. The screenshot helpers let pending events and fades
 * finish before they grab the window.
 */
#include "tests/support/SampleDocumentWindow.h"

#include "app/main/Registration.h"
#include "app/panes/PathControl.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/panes/TopLevelPaneListCategory.h"
#include "app/panes/TopLevelPaneListController.h"
#include "app/panes/TopLevelPaneListItem.h"
#include "app/panes/TopLevelPaneListOutlineView.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MyDocument.h"
#include "app/ui/AquaSelectionInfoTableView.h"
#include "editing/EditingAlert.h"
#include "model/DateParser.h"
#include "model/HistoryDatabase.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestData.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QTimer>

#include <algorithm>

// The order matters: the handlers have to be in place before the import, which may already ask for
// a file or raise an alert. A failed assertion here ends SetUp, and googletest then skips the test
// body but still runs TearDown.
void SampleDocumentWindow::SetUp()
{
    ASSERT_TRUE(m_folder.isValid());
    // The program's panes and the sheets the shell opens of them, as the program registers them.
    Registration::registerSubsystems();
    m_controller = std::make_unique<MyDocumentController>();
    m_controller->setHistoryDatabaseFolder(m_folder.filePath(QStringLiteral("support")));
    m_controller->setConversionSettleDelay(0);
    m_controller->setAlertHandler([this](const MyDocumentController::AlertRequest &) {
        // Answers are used up from the front. With {1, 2} the first alert gets 1, the second 2 and
        // each later one 0.
        if (controllerAlertAnswers.empty())
            return 0;
        const int answer = controllerAlertAnswers.front();
        controllerAlertAnswers.pop_front();
        return answer;
    });
    const QString store = m_folder.filePath(QStringLiteral("Sample.arbsql"));
    // The path is captured by value because the handler outlives SetUp's locals. Each request gets
    // this same path, whatever it asks for.
    m_controller->setFileChooser([store](const MyDocumentController::FileRequest &) { return store; });
    // The sample's import report would cover the window the test clicks in.
    m_controller->setImportWarningsPresenter([](const auto &) { return false; });
    // This handler is global, not part of the controller, and it captures the fixture; TearDown
    // must take it out before the fixture is destroyed.
    EditingAlert::setHandler([this](const EditingAlert::Request &request) {
        alertMessages.append(request.message);
        if (alertAnswers.empty())
            return 0;
        const int answer = alertAnswers.front();
        alertAnswers.pop_front();
        return answer;
    });
    // The import reads a copy in the temporary folder, so the shared test data is not the file
    // being worked on.
    const QString source = m_folder.filePath(QStringLiteral("Sample.ged"));
    ASSERT_TRUE(QFile::copy(TestData::path(QStringLiteral("gedcom/gramps-sample.ged")), source));
    m_controller->importGedcomFileAtPath(source);
    ASSERT_EQ(m_controller->documents().size(), 1);
    m_document = m_controller->documents().front();
    m_window = m_document->mainWindow();
    ASSERT_NE(m_window, nullptr);
    m_window->resize(1200, 800);
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(m_window));
}

// The controller goes before the history database is closed, and the settings are restored after
// both, so that settings written while they shut down are undone as well.
void SampleDocumentWindow::TearDown()
{
    EditingAlert::setHandler({});
    m_controller.reset();
    HistoryDatabase::closeHistoryDatabase();
    m_savedDefaults.restore();
    // These keys are removed even when restore() has just put them back, so the next test starts
    // without them.
    for (const char *key : {"nameFormat", "AutoSaveActive", "AutoSaveInterval", "RecentDocumentPaths"})
        UserDefaults::standard().removeValue(QString::fromLatin1(key));
}

// The accessors here do not check for null: they may be used only after SetUp has succeeded and
// before TearDown.
ObjectContext &SampleDocumentWindow::context() const
{
    return *m_document->managedObjectContext();
}

PathPaneContainerController *SampleDocumentWindow::path() const
{
    return m_window->pathPaneContainerController();
}

BaseFunctionPaneController *SampleDocumentWindow::currentPane() const
{
    return path()->currentPaneController();
}

QStringList SampleDocumentWindow::pathTitles() const
{
    QStringList titles;
    const auto &descriptions = path()->functionPaneDescriptions();
    // The flag tells segmentForDescription which pane ends the path: with three panes it is true
    // for index 2 only.
    for (int i = 0; i < descriptions.size(); ++i)
        titles.append(
            PathControl::segmentForDescription(*descriptions.at(i), i == descriptions.size() - 1).name);
    return titles;
}

// The assertions leave only this helper, not the calling test, which goes on unless it checks for
// a fatal failure itself.
void SampleDocumentWindow::clickSidebarItem(const QString &displayName)
{
    TopLevelPaneListController *sidebar = m_window->topLevelPaneListController();
    TopLevelPaneListItem *found = nullptr;
    for (const auto &category : sidebar->items()) {
        for (const auto &item : category->items()) {
            // The search does not stop at a match, so of two items with the same display name the
            // later one is clicked.
            if (item->displayName() == displayName)
                found = item.get();
        }
    }
    ASSERT_NE(found, nullptr) << "no sidebar item " << displayName.toStdString();
    QAbstractItemView *list = sidebar->paneList();
    const QModelIndex index = sidebar->indexForItem(found);
    ASSERT_TRUE(index.isValid());
    list->scrollTo(index);
    // Item views receive their mouse events on the viewport, and visualRect() is in viewport
    // coordinates. Scrolling comes first, because the rectangle of a row out of sight lies outside
    // the viewport.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    // Shows that the click really landed on the item and was accepted, not merely that it was
    // sent.
    ASSERT_EQ(sidebar->selectedItem(), found);
}

// The row and column must exist in the model; the index is not checked.
void SampleDocumentWindow::clickRow(QAbstractItemView *view, int row, int column)
{
    const QModelIndex index = view->model()->index(row, column);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

void SampleDocumentWindow::doubleClickRow(QAbstractItemView *view, int row, int column)
{
    const QModelIndex index = view->model()->index(row, column);
    view->scrollTo(index);
    const QPoint centre = view->visualRect(index).center();
    // A plain click goes first, at the same point, so the view sees a first click before the
    // double-click, as it would from a user.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre);
}

// Whichever way the menu opens, it is read once. If it blocks in exec(), the zero-interval timer
// fires inside the menu's own loop and closes it, which lets the press or release return. If it
// was merely shown, the direct call after the release reads it.
QStringList SampleDocumentWindow::rightClickRow(QAbstractItemView *view, int row, int column,
                                                Qt::KeyboardModifiers modifiers)
{
    const QModelIndex index = view->model()->index(row, column);
    view->scrollTo(index);
    QWidget *top = view->window();
    // The events go to the top-level window, so the point is mapped from viewport to window
    // coordinates.
    const QPoint point = view->viewport()->mapTo(top, view->visualRect(index).center());
    QStringList texts;
    // A menu shown with exec() runs its own loop: it is read and closed from there.
    const auto readMenu = [&texts] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // Once texts are collected, later timer ticks and the final call do nothing, so no entry
        // is listed twice.
        if (!menu || !texts.isEmpty())
            return;
        for (QAction *action : menu->actions()) {
            // Disabled entries are listed too: "Cut", a separator and a disabled "Paste" give
            // {"Cut", "Paste"}.
            if (!action->isSeparator())
                texts.append(action->text());
        }
        menu->close();
    };
    QTimer reader;
    reader.setInterval(0);
    QObject::connect(&reader, &QTimer::timeout, readMenu);
    reader.start();
    // Through the window, so that the window system's context-menu request follows the press.
    QTest::mousePress(top->windowHandle(), Qt::RightButton, modifiers, point);
    QTest::mouseRelease(top->windowHandle(), Qt::RightButton, modifiers, point);
    readMenu();
    return texts;
}

// The timer lives only as long as this call, so the menu has to open while the press and release
// are being handled.
bool SampleDocumentWindow::rightClickRowAndChoose(QAbstractItemView *view, int row, const QString &entryText,
                                                  int column)
{
    const QModelIndex index = view->model()->index(row, column);
    view->scrollTo(index);
    QWidget *top = view->window();
    const QPoint point = view->viewport()->mapTo(top, view->visualRect(index).center());
    bool chosen = false;
    bool opened = false;
    QTimer chooser;
    chooser.setInterval(0);
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || opened)
            return;
        // Set before the key is sent: the chosen action may run an event loop of its own, where
        // the timer fires again and would otherwise answer the next popup too.
        opened = true;
        for (QAction *action : menu->actions()) {
            // The text must match exactly, including any "&" that marks a mnemonic. A disabled
            // entry counts as not found, and Escape then closes the menu.
            if (action->text() == entryText && action->isEnabled()) {
                menu->setActiveAction(action);
                chosen = true;
                break;
            }
        }
        QTest::keyClick(menu, chosen ? Qt::Key_Return : Qt::Key_Escape);
    });
    chooser.start();
    QTest::mousePress(top->windowHandle(), Qt::RightButton, Qt::NoModifier, point);
    QTest::mouseRelease(top->windowHandle(), Qt::RightButton, Qt::NoModifier, point);
    return chosen;
}

void SampleDocumentWindow::typeInto(QWidget *widget, const QString &text)
{
    widget->setFocus(Qt::MouseFocusReason);
    for (const QChar character : text) {
        // The loop runs over UTF-16 units: "a" (97) is sent as a key, "é" (233) as text.
        if (character.unicode() < 128)
            QTest::keyClick(widget, character.toLatin1());
        else // keys beyond ASCII arrive as their text, as from an input method
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character), Qt::NoModifier);
    }
}

namespace {

// A picture is taken of the settled window: help texts of empty lists fully faded in.
void finishFades(QWidget *root)
{
    if (!root)
        return;
    WidgetTest::finishRunningAnimations(root);
    const QList<AquaSelectionInfoTableView *> tables = root->findChildren<AquaSelectionInfoTableView *>();
    for (AquaSelectionInfoTableView *table : tables)
        table->stopTextFadeTimer();
    // Handles the events that the steps above have queued, so the picture shows their result.
    QCoreApplication::processEvents();
}

} // namespace

void SampleDocumentWindow::screenshot(const QString &name) const
{
    // What a user sees: the layouts a pane change asked for are done by the next turn of the loop.
    QCoreApplication::processEvents();
    finishFades(m_window);
    const Result<QString> written = WidgetTest::saveScreenshot(m_window, name);
    // An expectation, not an assertion: the test fails but runs on to its remaining checks.
    EXPECT_TRUE(written) << written.error().toStdString();
}

// A sheet is a window of its own and is missing from the main window's grab, so both are grabbed
// separately and the sheet is painted on top.
void SampleDocumentWindow::screenshotWithSheet(QWidget *sheet, const QString &name) const
{
    ASSERT_NE(sheet, nullptr);
    QCoreApplication::processEvents();
    finishFades(m_window);
    finishFades(sheet);
    QPixmap composed = m_window->grab();
    {
        // The inner scope ends the painter before the pixmap is handed on; a pixmap should not be
        // copied while it is being painted on.
        QPainter painter(&composed);
        const QPoint offset = sheet->mapToGlobal(QPoint(0, 0)) - m_window->mapToGlobal(QPoint(0, 0));
        // An offscreen sheet may sit anywhere; keep it inside the picture.
        const QPoint at(std::clamp(offset.x(), 0, std::max(0, composed.width() - sheet->width())),
                        std::clamp(offset.y(), 0, std::max(0, composed.height() - sheet->height())));
        painter.drawPixmap(at, sheet->grab());
    }
    // saveScreenshot takes a widget, so a label that is never shown carries the composed picture.
    auto *holder = new QLabel;
    holder->setPixmap(composed);
    holder->resize(composed.size());
    const Result<QString> written = WidgetTest::saveScreenshot(holder, name);
    delete holder;
    EXPECT_TRUE(written) << written.error().toStdString();
}

// TearDown undoes this through m_savedDefaults: a key that is new is removed, a changed one gets
// its old value back.
void SampleDocumentWindow::setDefault(const QString &key, const QVariant &value)
{
    UserDefaults::standard().setValue(key, value);
}

QVariantList SampleDocumentWindow::dateFormatList(const QStringList &patterns)
{
    QVariantList formats;
    // {"dd.MM.yyyy", "yyyy"} gives two maps in that order, each holding its pattern under the
    // parser's key; an empty list gives an empty list.
    for (const QString &pattern : patterns)
        formats.append(QVariantMap{{DateParser::formatStringKey(), pattern}});
    return formats;
}
