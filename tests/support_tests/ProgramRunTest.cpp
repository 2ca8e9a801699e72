/*
 * Runs short sh scripts through runProgram and checks what it reports: output and errors kept
 * apart, the exit code, whether the program ended by itself, the environment it saw, and a failure
 * to start. The last test looks at the calling process instead, which must still be able to start
 * threads after a run.
 */
#include "tests/support/ProgramRun.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Empty when PATH holds no sh, so tests assert on it before they use it.
QString shell()
{
    return QStandardPaths::findExecutable(u"sh"_s);
}

TEST(ProgramRunTest, KeepsOutputErrorsAndHowTheProgramEnded)
{
    ASSERT_FALSE(shell().isEmpty());
    struct Row {
        const char *script;
        QByteArray input;
        bool exitedNormally;
        int exitCode;
        QByteArray output;
        QByteArray errors;
    };
    // With this much data cat blocks on its output while input is still being sent, so a run that
    // wrote everything before reading would never end.
    const QByteArray large(300000, 'x'); // more than a pipe holds
    // A script killed by a signal has no exit code of its own, and -1 is expected. The one with
    // read leaves "branch" unread, which must not disturb its result.
    const Row rows[] = {
        {"cat", "line one\nline two\n", true, 0, "line one\nline two\n", ""},
        {"cat", large, true, 0, large, ""},
        {"cat >&2", "to errors", true, 0, "", "to errors"},
        {"echo out; echo err >&2; exit 3", "", true, 3, "out\n", "err\n"},
        {"kill -TERM $$", "", false, -1, "", ""},
        {"read word; echo \"[$word]\"; exit 1", "tree\nbranch\n", true, 1, "[tree]\n", ""},
        {"printf %s \"$HOME\"", "", true, 0, qgetenv("HOME"), ""}, // the test's own environment
    };
    for (const Row &row : rows) {
        const ProgramRun run = runProgram(shell(), {u"-c"_s, QString::fromUtf8(row.script)}, row.input);
        EXPECT_TRUE(run.started) << row.script;
        EXPECT_EQ(run.exitedNormally, row.exitedNormally) << row.script;
        EXPECT_EQ(run.exitCode, row.exitCode) << row.script;
        EXPECT_EQ(run.succeeded(), row.exitedNormally && row.exitCode == 0) << row.script;
        EXPECT_EQ(run.output, row.output) << row.script;
        EXPECT_EQ(run.errors, row.errors) << row.script;
    }
}

TEST(ProgramRunTest, SetsTheGivenVariablesOverTheTestsEnvironmentAndFindsBareNamesInPath)
{
    ASSERT_FALSE(shell().isEmpty());
    // ARBORLY_RUN_A is added, HOME replaces the inherited value, and PATH, not mentioned, must
    // come through unchanged.
    const ProgramRun run =
        runProgram(u"sh"_s, {u"-c"_s, u"printf '%s|%s|%s' \"$HOME\" \"$ARBORLY_RUN_A\" \"$PATH\""_s}, {},
                   {{u"ARBORLY_RUN_A"_s, u"one two"_s}, {u"HOME"_s, u"/nowhere"_s}});
    ASSERT_TRUE(run.succeeded()) << run.errors.constData();
    EXPECT_EQ(run.output, "/nowhere|one two|" + qgetenv("PATH")) << "set, replaced, and the rest kept";
}

TEST(ProgramRunTest, AProgramThatIsNotThereDoesNotStartAndSaysWhy)
{
    const ProgramRun run = runProgram(u"/nonexistent/recorder"_s, {u"-q"_s});
    EXPECT_FALSE(run.started);
    EXPECT_FALSE(run.succeeded());
    EXPECT_TRUE(run.output.isEmpty());
    // No program ran to write errors, so the text here has to come from runProgram and must name
    // the path.
    EXPECT_TRUE(run.errors.contains("/nonexistent/recorder")) << run.errors.constData();
}

// Under ThreadSanitizer a child started the way QProcess starts it left the test process unable to
// start a thread; the process goes on as before after a run.
TEST(ProgramRunTest, TheTestProcessStartsThreadsAfterARun)
{
    std::promise<void> ran;
    std::thread waiting([done = ran.get_future()]() mutable { done.wait(); }); // a second thread at the start
    // The result is kept and asserted only after the join: leaving the test with a joinable thread
    // would terminate the process.
    const bool succeeded = runProgram(shell(), {u"-c"_s, u"exit 0"_s}).succeeded();
    ran.set_value();
    waiting.join();
    ASSERT_TRUE(succeeded);
    int value = 0;
    std::thread after([&value] { value = 42; });
    after.join();
    EXPECT_EQ(value, 42);
}

} // namespace
