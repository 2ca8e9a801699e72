#pragma once
// A document imported from tests/data/gedcom/gramps-sample.ged, shown in its real main window
// (offscreen), for tests that drive panes as a user does. Alerts and file dialogs of the document
// controller are answered from a script; alerts of the editors are recorded and answered the same
// way. The user settings are put back afterwards as the test found them.

#include "app/shell/MyDocumentController.h"
#include "tests/support/SavedUserDefaults.h"

#include <QPoint>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

class BaseFunctionPaneController;
class MainWindow;
class MyDocument;
class ObjectContext;
class PathPaneContainerController;
class QAbstractItemView;
class QWidget;

class SampleDocumentWindow : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    MyDocument *document() const { return m_document; }
    MyDocumentController &controller() const { return *m_controller; }
    MainWindow *window() const { return m_window; }
    ObjectContext &context() const;
    PathPaneContainerController *path() const;
    BaseFunctionPaneController *currentPane() const;
    // The titles of the path bar, first to last.
    QStringList pathTitles() const;

    // Clicks the sidebar item of that display name ("Persons"), which shows its pane when that exists.
    void clickSidebarItem(const QString &displayName);
    // Clicks, double-clicks or right-clicks the centre of a row of a table.
    static void clickRow(QAbstractItemView *view, int row, int column = 0);
    static void doubleClickRow(QAbstractItemView *view, int row, int column = 0);
    // Right-clicks the centre of a row through the window system, as a user does, and answers the
    // texts of the context menu that opened (closing it again); empty when none opened.
    static QStringList rightClickRow(QAbstractItemView *view, int row, int column = 0,
                                     Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Right-clicks the row as rightClickRow does and chooses the entry of that text with the
    // keyboard; false when no menu opened or it had no such entry (the menu then closes).
    static bool rightClickRowAndChoose(QAbstractItemView *view, int row, const QString &entryText,
                                       int column = 0);
    // Types the text into the widget as keystrokes (after focusing it).
    static void typeInto(QWidget *widget, const QString &text);
    // Writes build/screens/<name>.png of the window and fails the test when it cannot.
    void screenshot(const QString &name) const;
    // The same with a window-modal sheet (or any window over the main window) drawn where it sits.
    void screenshotWithSheet(QWidget *sheet, const QString &name) const;
    // A user setting for this test only.
    void setDefault(const QString &key, const QVariant &value);
    // Date formats as the date formats setting holds them, one per pattern ("dd.MM.yyyy").
    static QVariantList dateFormatList(const QStringList &patterns);

    // What the next editor alerts answer (0 the first button); past the script they answer 0.
    std::deque<int> alertAnswers;
    // The message texts of the editor alerts shown so far.
    QStringList alertMessages;
    // What the next document-controller alerts answer.
    std::deque<int> controllerAlertAnswers;

private:
    QTemporaryDir m_folder;
    std::unique_ptr<MyDocumentController> m_controller;
    MyDocument *m_document = nullptr;
    MainWindow *m_window = nullptr;
    SavedUserDefaults m_savedDefaults;
};
