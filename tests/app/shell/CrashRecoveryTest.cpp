// A new document's work after a crash: a child process keeps a new document with persons in its
// working store and is killed; the next launch offers the store, and opening it shows the persons.

#include "app/shell/MyDocument.h"
#include "app/shell/WorkingStore.h"
#include "model/ContextOperations.h"
#include "model/Person.h"
#include "platform/foundation/PartialFile.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/PersistentStore.h"
#include "tests/support/ShellFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSysInfo>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Carries the data folder to the child and also acts as the switch: without it the child test
// skips itself in a normal run.
const char *const childDataVariable = "ARBORLY_CRASH_CHILD_DATA";
const char *const childSaveVariable = "ARBORLY_CRASH_CHILD_SAVE_TO"; // a file the child saves to first
// Starts the one output line that the parent looks for among the test framework's own output. The
// store's path follows it up to the line's end.
const QByteArray childReady = "working store written: ";

// Points the program's data folder (and with it the working stores) elsewhere while it lives.
class DataHome {
public:
    // The old value is read in the initializer list, before the body overwrites it.
    explicit DataHome(const QString &path) : m_old(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", path.toUtf8());
    }
    // A variable that was not set comes back as an empty one, which the XDG base directory rules
    // treat the same way.
    ~DataHome() { qputenv("XDG_DATA_HOME", m_old); }

private:
    QByteArray m_old;
};

} // namespace

// The child's part: run by the test below in a process of its own, skipped otherwise.
class CrashRecoveryChild : public ShellFixture {};

// Makes an untitled document with two persons, has it written to its working store, reports the
// store's path and then waits to be killed. Nothing here closes the document, so its files stay
// behind as after a crash.
TEST_F(CrashRecoveryChild, KeepsANewDocumentUntilKilled)
{
    if (qEnvironmentVariableIsEmpty(childDataVariable))
        GTEST_SKIP() << "runs as the child process of CrashRecovery tests";
    // Must come before the document is made, because the working store's folder follows from this
    // variable.
    const DataHome home(qEnvironmentVariable(childDataVariable));
    MyDocument *document = controller().makeUntitledDocument();
    ASSERT_NE(document, nullptr);
    ContextOperations::createNewPerson(*document->managedObjectContext())->setFirstName(u"Ada"_s);
    ContextOperations::createNewPerson(*document->managedObjectContext())->setFirstName(u"Grace"_s);
    // Calls the timer's handler directly instead of waiting for the interval. This is what puts
    // the two persons into the working store.
    controller().autoSaveTimerFired();
    if (!qEnvironmentVariableIsEmpty(childSaveVariable)) {
        ASSERT_TRUE(document->writeToURL(qEnvironmentVariable(childSaveVariable)));
    }
    // Checked before reporting, since the parent may kill this process as soon as it sees the line
    // below. Anything unsaved then would be lost.
    ASSERT_FALSE(document->managedObjectContext()->hasChanges());
    std::printf("%s%s\n", childReady.constData(),
                qPrintable(document->managedObjectContext()->store()->path()));
    // Standard output is buffered when it goes to a pipe. Without the flush the line would stay
    // here while the parent waits for it without a time limit.
    std::fflush(stdout);
    // Should the parent go away, standard input closes and getchar returns, so the child does not
    // linger. _Exit then skips destructors and exit handlers, which could tidy up the store.
    std::getchar(); // until killed: the parent keeps standard input open
    std::_Exit(3);
}

class CrashRecovery : public ShellFixture {
protected:
    // Runs the child with its data folder in m_data, waits for it to report its working store and
    // kills it. Answers the store's path.
    QString runChildAndKillIt(const QString &saveTo = {})
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(childDataVariable), m_data.path());
        if (!saveTo.isEmpty())
            environment.insert(QString::fromLatin1(childSaveVariable), saveTo);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        // Starts this same test program again, with a filter that lets just the child's test run.
        child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=CrashRecoveryChild.*"_s});
        EXPECT_TRUE(child.waitForStarted(-1));
        QByteArray output;
        // Output arrives in pieces, so the marker alone is not enough: the path after it may still
        // be cut off. The newline at the end shows that the line is complete.
        while (!output.contains(childReady) || !output.endsWith('\n')) {
            // With no time limit, false means that the child ended or its output closed. What it
            // wrote so far goes into the failure message.
            if (!child.waitForReadyRead(-1)) {
                ADD_FAILURE() << "the child ended early: " << output.toStdString()
                              << child.readAllStandardError().toStdString();
                return {};
            }
            output += child.readAllStandardOutput();
        }
        child.kill();
        child.waitForFinished(-1);
        // A crash exit shows that the signal ended the child. If it had left by its own _Exit(3),
        // this would be a normal exit.
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
        // Takes the text from behind the marker to the next newline. The marker is 23 bytes long,
        // so if it starts at 100, the path starts at 123; a newline at 160 gives 37 bytes.
        const qsizetype at = output.indexOf(childReady) + childReady.size();
        return QString::fromUtf8(output.mid(at, output.indexOf('\n', at) - at));
    }

    // Sorted, so that comparisons do not depend on the order in which persons() returns them.
    static QStringList firstNames(ObjectContext &context)
    {
        QStringList names;
        for (Person *person : persons(context))
            names.append(person->firstName());
        names.sort();
        return names;
    }

    static bool isRecoveryAlert(const MyDocumentController::AlertRequest &alert)
    {
        return alert.messageKey == u"_MyDocument_RecoverWorkingStoresMessageText";
    }

    // The data folder shared by both processes: the child writes its store here, and a test then
    // points its own DataHome to it to find what was left.
    QTemporaryDir m_data;
};

TEST_F(CrashRecovery, TheNextLaunchOffersTheKilledDocumentsStoreAndOpensIt)
{
    const QString store = runChildAndKillIt();
    ASSERT_FALSE(store.isEmpty());
    EXPECT_TRUE(QFileInfo(store).absolutePath().startsWith(m_data.path())) << store.toStdString();
    ASSERT_TRUE(QFileInfo::exists(store));

    // Set after the child is dead, so this process now looks for working stores where the child
    // left its own.
    const DataHome home(m_data.path());
    alertAnswers = {0}; // Open
    controller().launch({});
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(isRecoveryAlert(alerts[0]));
    EXPECT_TRUE(alerts[0].detail.contains(QFileInfo(store).fileName())) << alerts[0].detail.toStdString();
    ASSERT_EQ(controller().documents().size(), 1);
    MyDocument *recovered = controller().documents().first();
    EXPECT_TRUE(recovered->fileURL().isEmpty()) << "opened as an untitled document";
    EXPECT_TRUE(recovered->isDocumentEdited()) << "its work is not in a file yet";
    EXPECT_EQ(firstNames(*recovered->managedObjectContext()), (QStringList{u"Ada"_s, u"Grace"_s}));

    // Saved to a file and closed, the document's working store goes.
    const QString file = path(u"Recovered.arbsql"_s);
    // Writing to a file ends the edited state. The working store is checked only after the
    // document is removed, as closing is what has to clear it away with its lock.
    ASSERT_TRUE(recovered->writeToURL(file));
    EXPECT_FALSE(recovered->isDocumentEdited());
    controller().removeDocument(recovered);
    EXPECT_FALSE(QFileInfo::exists(store));
    EXPECT_FALSE(QFileInfo::exists(store + u".lock"_s));
    // Reads the persons back from the file after the working store is gone, so the file must hold
    // them itself.
    MyDocument *reopened = controller().openDocumentWithContentsOfURL(file, false);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(firstNames(*reopened->managedObjectContext()), (QStringList{u"Ada"_s, u"Grace"_s}));
}

TEST_F(CrashRecovery, LaterKeepsTheStoreForTheNextLaunchAndDiscardRemovesIt)
{
    const QString store = runChildAndKillIt();
    ASSERT_TRUE(QFileInfo::exists(store));
    const DataHome home(m_data.path());

    alertAnswers = {1}; // Decide Later
    // Deferring must not keep the store claimed, for the same process asks again below and has to
    // be offered it a second time.
    controller().offerAbandonedWorkingStores();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(controller().documents().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(store)) << "nothing is deleted unasked";

    alertAnswers = {2}; // Discard
    controller().offerAbandonedWorkingStores();
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_TRUE(isRecoveryAlert(alerts[1]));
    EXPECT_TRUE(controller().documents().isEmpty());
    // Looks at the folder as a whole rather than at the store's name, so a leftover log or lock
    // file would be noticed too.
    EXPECT_TRUE(QDir(QFileInfo(store).absolutePath()).entryList(QDir::Files).isEmpty())
        << "the store, its logs and its lock are gone";

    controller().offerAbandonedWorkingStores();
    EXPECT_EQ(alerts.size(), 2) << "nothing left to offer";
}

TEST_F(CrashRecovery, StoresOfRunningDocumentsAreNotOffered)
{
    const DataHome home(m_data.path());
    MyDocument *document = controller().makeUntitledDocument();
    ASSERT_NE(document, nullptr);
    ContextOperations::createNewPerson(*document->managedObjectContext())->setFirstName(u"Open"_s);
    // Puts the store on disk in the folder that is searched below. Otherwise the search could come
    // back empty simply because there was nothing to find.
    ASSERT_TRUE(document->saveWorkingStore());
    const QString store = document->managedObjectContext()->store()->path();
    EXPECT_TRUE(store.startsWith(m_data.path())) << store.toStdString();
    // The document of this process still holds its store, so the search must pass over it. The
    // controller's offer, which would show an alert, is checked separately.
    EXPECT_TRUE(WorkingStore::claimAbandoned().empty());
    controller().offerAbandonedWorkingStores();
    EXPECT_TRUE(alerts.isEmpty());
    controller().removeDocument(document);
    EXPECT_FALSE(QFileInfo::exists(store)) << "a document closed normally leaves no store";
}

TEST_F(CrashRecovery, ANewDocumentSavedToAFileIsNotOfferedBackAsUntitled)
{
    const QString file = path(u"Saved.arbsql"_s);
    // The child wrote its document to this file before it was killed, so the persons are in the
    // file and in the working store left behind.
    const QString store = runChildAndKillIt(file);
    ASSERT_FALSE(store.isEmpty());
    ASSERT_TRUE(QFileInfo::exists(store)) << "the kill left the working store";
    const DataHome home(m_data.path());
    controller().launch({});
    // Looks just for the recovery alert, so another alert at launch would not fail this line.
    EXPECT_TRUE(std::none_of(alerts.begin(), alerts.end(), isRecoveryAlert)) << "its work is in the file";
    EXPECT_TRUE(controller().documents().isEmpty());
    EXPECT_TRUE(QDir(QFileInfo(store).absolutePath()).entryList(QDir::Files).isEmpty())
        << "the store, its logs, its mark and its lock are gone";
    MyDocument *opened = controller().openDocumentWithContentsOfURL(file, false);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(firstNames(*opened->managedObjectContext()), (QStringList{u"Ada"_s, u"Grace"_s}));
}

TEST_F(CrashRecovery, WhatKillsLeftInTheWorkingStoresFolderGoesOnceNoRunHoldsIt)
{
    const DataHome home(m_data.path());
    // Asked for after DataHome is set, so the folder lies inside m_data and not among the user's
    // own data.
    const Result<QString> folder = WorkingStore::folder();
    ASSERT_TRUE(folder.ok());
    const QDir stores(*folder);
    // Creates a file of one byte unless given other content. The ASSERT returns from the lambda,
    // not from the test.
    const auto touch = [&](const QString &name, const QByteArray &bytes = "x") {
        QFile file(stores.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // The lock of a store that is gone, left by a process that is gone too.
    const pid_t gone = fork();
    // Gets the id of a process that has surely ended: the fork exits at once and waitpid collects
    // it. Uncollected, it would remain as a zombie and its id would still look alive.
    ASSERT_GE(gone, 0);
    if (gone == 0)
        std::_Exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    // Three lines, for example 4711, the application's name and the host's name. With this
    // machine's host name in it, the lock points to a local process, which is the one that ended
    // above.
    touch(u"Untitled-lock.arbsql.lock"_s, QByteArray::number(gone) + "\n" +
                                              QCoreApplication::applicationName().toUtf8() + "\n" +
                                              QSysInfo::machineHostName().toUtf8() + "\n");
    // This file and the three after it belong to stores that do not exist: two from a store still
    // being made, one log, and one mark holding the path of a file that is not there.
    touch(u"Untitled-made.arbsql.creating"_s);
    touch(u"Untitled-made.arbsql.creating-journal"_s);
    touch(u"Untitled-logs.arbsql-wal"_s);
    touch(u"Untitled-mark.arbsql.saved"_s, path(u"Elsewhere.arbsql"_s).toUtf8());
    // One being made right now by a live run (this one) stays.
    const Result<PartialFile> making = PartialFile::hold(stores.filePath(u"Untitled-live.arbsql.creating"_s));
    // The hold lasts as long as this variable, so it must stay in scope until after the folder is
    // cleared and listed.
    ASSERT_TRUE(making.ok());

    controller().offerAbandonedWorkingStores();
    EXPECT_TRUE(alerts.isEmpty()) << "nothing of these is a store to offer";
    // Comparing the whole list checks both sides at once: the dead leftovers are gone, and the
    // file that is still held has been spared.
    EXPECT_EQ(stores.entryList(QDir::Files), QStringList{u"Untitled-live.arbsql.creating"_s});
}
