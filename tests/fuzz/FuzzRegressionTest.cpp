// Replays the inputs that once broke a fuzz target, and the ones too large to keep as files.

#include "tests/fuzz/FuzzTargets.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString regressions = QStringLiteral(ARBORLY_FUZZ_DIR "/regressions");

void run(const FuzzTargets::Target &target, const QByteArray &input)
{
    target.run(reinterpret_cast<const std::uint8_t *>(input.constData()), std::size_t(input.size()));
}

class FuzzRegressions : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_fuzz";
        static char *argv[] = {name, nullptr};
        char **args = argv;
        FuzzTargets::initialize(&argc, &args);
    }
};

TEST_F(FuzzRegressions, EveryFolderNamesATarget)
{
    const QStringList folders = QDir(regressions).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_FALSE(folders.isEmpty()) << qPrintable(regressions);
    for (const QString &folder : folders)
        EXPECT_NE(FuzzTargets::named(folder), nullptr) << qPrintable(folder);
}

TEST_F(FuzzRegressions, EveryStoredInputRunsThroughItsTarget)
{
    for (const FuzzTargets::Target &target : FuzzTargets::all()) {
        const QDir folder(regressions + u'/' + QLatin1String(target.name));
        for (const QString &name : folder.entryList(QDir::Files)) {
            SCOPED_TRACE(qPrintable(folder.filePath(name)));
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            run(target, file.readAll()); // a broken promise aborts the test
        }
    }
}

// The seeds the fuzzer starts from: every target has one, and each runs through its target.
TEST_F(FuzzRegressions, EveryTargetHasSeedsThatRunThroughIt)
{
    QTemporaryDir seeds;
    ASSERT_TRUE(seeds.isValid());
    ASSERT_TRUE(FuzzTargets::writeSeeds(seeds.path()));
    for (const FuzzTargets::Target &target : FuzzTargets::all()) {
        SCOPED_TRACE(target.name);
        const QDir folder(seeds.path() + u'/' + QLatin1String(target.name));
        const QStringList files = folder.entryList(QDir::Files);
        EXPECT_FALSE(files.isEmpty());
        for (const QString &name : files) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            run(target, file.readAll());
        }
    }
}

// The single line of several reads that each read searched whole again: megabytes of one line,
// with and without a line end, in the decoding and in the import.
TEST_F(FuzzRegressions, ASingleLineOfManyReads)
{
    const QByteArray line = "0 HEAD\n1 NOTE " + QByteArray(5 << 20, 'x');
    for (const char *target : {"gedcom_lines", "gedcom_import"}) {
        SCOPED_TRACE(target);
        ASSERT_NE(FuzzTargets::named(QLatin1String(target)), nullptr);
        run(*FuzzTargets::named(QLatin1String(target)), line);
        run(*FuzzTargets::named(QLatin1String(target)), line + "\n0 TRLR\n");
    }
}

} // namespace
