// Partial files of saves, imports and creations: one a live process holds stays, one a killed
// process left goes with its companions.

#include "platform/foundation/PartialFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// A failed ASSERT returns from this helper alone, not from the calling test. The single byte lets
// a test see later whether the file was emptied.
void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

TEST(PartialFile, AFileHeldByALiveProcessStaysAndGoesWithItsCompanionsOnceThatProcessIsKilled)
{
    QTemporaryDir folder;
    const QString partial = folder.filePath(u"Tree.arbsql.saving"_s);
    // The child reports through ready whether it got the hold. Nothing is written to never, so the
    // child's read on it blocks and keeps the hold until the kill.
    int ready[2];
    int never[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(never), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        Result<PartialFile> held = PartialFile::hold(partial);
        const char answer = held ? 'y' : 'n';
        (void)::write(ready[1], &answer, 1);
        char nothing;
        (void)::read(never[0], &nothing, 1); // until killed
        // Skips destructors and exit handlers, so the forked copy never runs the test program's
        // own shutdown.
        std::_Exit(0);
    }
    char answer = 0;
    // Blocks until the child has tried to take the hold, so the checks below can't run too early.
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    // Created after the hold because taking one clears companions, as the next test shows with
    // -wal.
    touch(partial + u"-journal"_s);

    EXPECT_TRUE(PartialFile::isHeld(partial));
    EXPECT_FALSE(PartialFile::removeIfStale(partial));
    EXPECT_TRUE(QFile::exists(partial));
    EXPECT_TRUE(QFile::exists(partial + u"-journal"_s));
    EXPECT_FALSE(PartialFile::hold(partial).ok()) << "another writer waits its turn";

    ::kill(writer, SIGKILL);
    int status = 0;
    // kill() returns before the process is gone; waiting for its end makes sure its descriptors
    // are closed before isHeld() is asked.
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_FALSE(PartialFile::isHeld(partial));
    EXPECT_TRUE(PartialFile::removeIfStale(partial));
    EXPECT_FALSE(QFile::exists(partial));
    EXPECT_FALSE(QFile::exists(partial + u"-journal"_s));
    for (int end : {ready[0], ready[1], never[0], never[1]})
        ::close(end);
}

TEST(PartialFile, HoldingTakesOverWhatAKilledRunLeftAndLettingGoKeepsTheFile)
{
    QTemporaryDir folder;
    const QString partial = folder.filePath(u"Tree.arbsql.importing"_s);
    touch(partial);
    touch(partial + u"-wal"_s);
    {
        Result<PartialFile> held = PartialFile::hold(partial);
        ASSERT_TRUE(held.ok()) << held.error().toStdString();
        EXPECT_EQ(QFile(partial).size(), 0) << "emptied for this write";
        EXPECT_FALSE(QFile::exists(partial + u"-wal"_s));
        EXPECT_TRUE(PartialFile::isHeld(partial))
            << "held against every other descriptor, this process's too";
    }
    // Leaving the scope ends the hold but must not delete the file.
    EXPECT_TRUE(QFile::exists(partial));
    EXPECT_FALSE(PartialFile::isHeld(partial));
    // Companions whose file is gone go on their own.
    QFile::remove(partial);
    touch(partial + u"-shm"_s);
    // True although the main file is missing, since a companion was removed.
    EXPECT_TRUE(PartialFile::removeIfStale(partial));
    EXPECT_FALSE(QFile::exists(partial + u"-shm"_s));
    EXPECT_FALSE(PartialFile::removeIfStale(partial)) << "nothing left to remove";
}

} // namespace
