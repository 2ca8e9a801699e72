#pragma once
// A controller of its own per test, with alerts and file choosers answered from a script instead
// of modal dialogs, the history store in the test's folder and no pause in conversions. Settings
// the tests change are removed again afterwards.

#include "app/shell/MyDocumentController.h"
#include "platform/store/PersistentStore.h"
#include "tests/support/SavedUserDefaults.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

class GedcomImporterWarningSheet;
class Person;

class ShellFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    MyDocumentController &controller() { return *m_controller; }
    QString path(const QString &name) const { return m_folder.filePath(name); }

    // What the next alerts answer (0 the first button); an alert beyond the script answers 0.
    std::deque<int> alertAnswers;
    QList<MyDocumentController::AlertRequest> alerts;
    // What the next file dialogs answer; a dialog beyond the script is cancelled.
    std::deque<QString> fileAnswers;
    QList<MyDocumentController::FileRequest> fileRequests;
    // The import reports, in order; not shown unless a test presents them itself.
    QList<std::shared_ptr<GedcomImporterWarningSheet>> importWarnings;

    // The first value of a query run by the sqlite3 command-line tool on the file.
    static QString sqlite(const QString &file, const QString &query);
    // A store of the old model of version (no "DataVersion" for 0) holding one person.
    static void makeOldStore(const QString &file, int version, const QString &firstName,
                             PersistentStore::Type type = PersistentStore::Type::SQLite);
    // A store of the current model with its "DataVersion" set to version.
    static void makeCurrentStore(const QString &file, int version);
    static QList<Person *> persons(class ObjectContext &context);
    // The program's temporary folder in its support folder, which quitting removes.
    static QString tempFolder();
    // The sample GEDCOM file imported as a new document through the import command, its main
    // window shown at 1000 by 700; nullptr (with a failure reported) when that did not work.
    class MainWindow *openImportedSampleWindow();
    // Clicks the window's sidebar item of that title ("Persons"), as a user does.
    static void clickSidebarItem(class MainWindow *window, const QString &displayName);

    QTemporaryDir m_folder;
    SavedUserDefaults m_savedDefaults;
    std::unique_ptr<MyDocumentController> m_controller;
};
