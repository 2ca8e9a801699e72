// A GEDCOM import over an existing document that is killed: a child process imports with its files
// limited to a size, so that it dies (of SIGXFSZ) at that point of the import; the document it
// imports over is afterwards either the old one, byte for byte, or the complete import.

#include "app/shell/MyDocument.h"
#include "model/ContextOperations.h"
#include "model/Person.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ShellFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/resource.h>

#include <csignal>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// "<limit>\n<source>\n<target>\n<mode>": mode "kill" dies at the limit, "fail" gets write errors there.
const char *const childVariable = "ARBORLY_IMPORT_CHILD";
constexpr int generatedPersons = 3000;

QByteArray generatedGedcom()
{
    QByteArray text = "0 HEAD\n1 CHAR UTF-8\n";
    for (int i = 0; i < generatedPersons; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "0 @I" + n + "@ INDI\n1 NAME Person" + n + " /Family" + QByteArray::number(i % 50) +
                "/\n1 BIRT\n2 DATE 1 JAN " + QByteArray::number(1800 + i % 200) + "\n2 PLAC Town " +
                QByteArray::number(i % 30) + "\n1 NOTE A note about person " + n +
                ", long enough that the store grows by a few megabytes\n";
    }
    return text + "0 TRLR\n";
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The child's part: run by the test below in a process of its own, skipped otherwise.
class ImportChild : public ShellFixture {};

TEST_F(ImportChild, ImportsOverTheTargetWithItsFilesLimited)
{
    if (qEnvironmentVariableIsEmpty(childVariable))
        GTEST_SKIP() << "runs as the child process of ImportSafety tests";
    const QStringList arguments = qEnvironmentVariable(childVariable).split(u'\n');
    ASSERT_EQ(arguments.size(), 4);
    const bool failing = arguments[3] == u"fail";
    if (failing)
        signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails instead of ending the process
    if (const qint64 limit = arguments[0].toLongLong(); limit > 0) {
        rlimit bound{rlim_t(limit), rlim_t(limit)};
        setrlimit(RLIMIT_FSIZE, &bound);
    }
    fileAnswers.push_back(arguments[2]);
    alertAnswers.push_back(1); // should an alert come unexpectedly, nothing is saved
    controller().importGedcomFileAtPath(arguments[1]);
    if (failing) {
        ASSERT_EQ(alerts.size(), 1);
        ASSERT_EQ(alerts[0].messageKey, u"_MyDocument_GedcomImportFailedMessageText"_s);
        ASSERT_FALSE(alerts[0].detail.isEmpty());
        ASSERT_TRUE(controller().documents().isEmpty());
        std::_Exit(0);
    }
    ASSERT_TRUE(alerts.isEmpty()) << alerts.value(0).messageKey.toStdString()
                                  << alerts.value(0).detail.toStdString();
    ASSERT_EQ(controller().documents().size(), 1);
    std::_Exit(0);
}

class ImportSafety : public ShellFixture {
protected:
    // Runs the child over the target with its files limited to limit bytes (0: no limit); answers
    // whether it was killed by the limit. It ends either way: the limit or the import's end.
    bool runChild(qint64 limit, const QString &source, const QString &target, const QString &mode = u"kill"_s)
    {
        const ProgramRun child =
            runProgram(QCoreApplication::applicationFilePath(), {u"--gtest_filter=ImportChild.*"_s}, {},
                       {{QString::fromLatin1(childVariable),
                         QString::number(limit) + u'\n' + source + u'\n' + target + u'\n' + mode}});
        EXPECT_TRUE(child.started) << child.errors.toStdString();
        if (child.exitedNormally) {
            EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
            return false;
        }
        return true;
    }

    // The generated file, as "Generated.ged" of the folder.
    QString writeSource()
    {
        const QString source = path(u"Generated.ged"_s);
        QFile file(source);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(generatedGedcom());
        return source;
    }

    // A saved document at target with one person, "Old".
    void writeOldDocument(const QString &target)
    {
        MyDocument *old = controller().makeUntitledDocument();
        ASSERT_NE(old, nullptr);
        ContextOperations::createNewPerson(*old->managedObjectContext())->setFirstName(u"Old"_s);
        ASSERT_TRUE(old->writeToURL(target));
        controller().removeDocument(old);
    }

    // The persons' first names of the document at path, opened as the program opens it.
    qsizetype personsOf(const QString &path, QString *firstName = nullptr)
    {
        MyDocument *document = controller().openDocumentWithContentsOfURL(path, false);
        if (!document)
            return -1;
        const QList<Person *> found = persons(*document->managedObjectContext());
        if (firstName && !found.isEmpty())
            *firstName = found.front()->firstName();
        const qsizetype count = found.size();
        controller().removeDocument(document);
        return count;
    }
};

TEST_F(ImportSafety, AKilledImportLeavesTheOldDocumentAndACompleteOneReplacesIt)
{
    const QString source = writeSource();
    const QString target = path(u"Tree.arbsql"_s);
    writeOldDocument(target);
    const QByteArray oldContent = contentOf(target);
    ASSERT_FALSE(oldContent.isEmpty());

    // The size the import's files reach, from an import that runs to its end.
    const QString reference = path(u"Reference.arbsql"_s);
    ASSERT_FALSE(runChild(0, source, reference));
    ASSERT_EQ(personsOf(reference), generatedPersons);
    const qint64 full = QFileInfo(reference).size();

    int killed = 0;
    for (const int sixteenth : {1, 2, 4, 8, 12, 15}) {
        const qint64 limit = full * sixteenth / 16;
        SCOPED_TRACE(testing::Message() << "files limited to " << limit << " of " << full << " bytes");
        if (contentOf(target) != oldContent) {
            QFile::remove(target);
            QFile restore(target);
            ASSERT_TRUE(restore.open(QIODevice::WriteOnly));
            restore.write(oldContent);
        }
        if (!runChild(limit, source, target)) {
            EXPECT_EQ(personsOf(target), generatedPersons) << "an import that ended is complete";
            continue;
        }
        ++killed;
        EXPECT_EQ(contentOf(target), oldContent) << "a killed import leaves the old file untouched";
        QString firstName;
        EXPECT_EQ(personsOf(target, &firstName), 1);
        EXPECT_EQ(firstName, u"Old"_s);
    }
    EXPECT_GE(killed, 3) << "the limits stop the import at several points";

    // An import after the killed ones runs as any other and leaves nothing of theirs beside the file.
    ASSERT_FALSE(runChild(0, source, target));
    EXPECT_EQ(personsOf(target), generatedPersons);
    for (const QString &name : QDir(path({})).entryList(QDir::Files))
        EXPECT_FALSE(name.contains(u".importing"_s)) << name.toStdString();
}

TEST_F(ImportSafety, AnImportWhoseWritesFailIsReportedAndLeavesTheOldDocumentAndNothingElse)
{
    const QString source = writeSource();
    const QString reference = path(u"Reference.arbsql"_s);
    ASSERT_FALSE(runChild(0, source, reference));
    const qint64 full = QFileInfo(reference).size();
    QFile::remove(reference);

    const QString target = path(u"Tree.arbsql"_s);
    writeOldDocument(target);
    const QByteArray oldContent = contentOf(target);
    const QString newTarget = path(u"New.arbsql"_s);
    // Writes fail early in the records, at their end, and over an existing document or none.
    for (const qint64 limit : {full / 4, full * 15 / 16}) {
        for (const QString &into : {target, newTarget}) {
            SCOPED_TRACE(testing::Message()
                         << "writes fail past " << limit << " bytes into " << into.toStdString());
            ASSERT_FALSE(runChild(limit, source, into, u"fail"_s)) << "the child ends on its own";
            if (into == target)
                EXPECT_EQ(contentOf(target), oldContent) << "the old document stays as it was";
            else
                EXPECT_FALSE(QFileInfo::exists(newTarget)) << "no document under the new name";
            for (const QString &name : QDir(path({})).entryList(QDir::Files))
                EXPECT_FALSE(name.contains(u".importing"_s) || name.startsWith(u"New"_s))
                    << name.toStdString();
        }
    }
}
