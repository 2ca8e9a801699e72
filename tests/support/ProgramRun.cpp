/*
 * Starts a program with posix_spawnp, waits for it and returns its exit state with everything it
 * wrote. The three standard streams are files in a temporary folder: the input is complete and
 * closed before the start, and the other two are read once waitpid has reported the end. The
 * folder goes away with the function's locals, so the results are copied into the returned struct
 * first.
 */
#include "tests/support/ProgramRun.h"

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

// POSIX leaves the declaration of this variable to the program that uses it.
extern char **environ;

namespace {

// A file that cannot be opened reads as empty, the same as one the program left empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The process's environment with the variables of overrides set over it, as NAME=value.
std::vector<QByteArray> environmentWith(const QMap<QString, QString> &overrides)
{
    std::vector<QByteArray> entries;
    for (char **entry = environ; *entry; ++entry) {
        const QByteArray variable(*entry);
        // An inherited variable that is overridden is left out, since a name listed twice would
        // leave it to the program which value it sees.
        if (!overrides.contains(QString::fromLocal8Bit(variable.left(variable.indexOf('=')))))
            entries.push_back(variable);
    }
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
        entries.push_back(it.key().toLocal8Bit() + '=' + it.value().toLocal8Bit());
    return entries;
}

} // namespace

ProgramRun runProgram(const QString &path, const QStringList &arguments, const QByteArray &input,
                      const QMap<QString, QString> &environment)
{
    ProgramRun run;
    QTemporaryDir files;
    QFile in(files.filePath(QStringLiteral("in")));
    if (!files.isValid() || !in.open(QIODevice::WriteOnly) || in.write(input) != input.size()) {
        run.errors = "no temporary files for the program's input and output";
        return run;
    }
    // Closing flushes the buffered input; the child opens the file by name and sees only what has
    // reached it.
    in.close();
    const QByteArray inPath = QFile::encodeName(in.fileName());
    const QByteArray outPath = QFile::encodeName(files.filePath(QStringLiteral("out")));
    const QByteArray errPath = QFile::encodeName(files.filePath(QStringLiteral("err")));

    std::vector<QByteArray> encoded{QFile::encodeName(path)};
    for (const QString &argument : arguments)
        encoded.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    // The pointers lead into encoded, which must stay unchanged until the spawn. Path "sqlite3"
    // with the argument "-readonly" gives {"sqlite3", "-readonly", nullptr}.
    for (QByteArray &argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> variables = environmentWith(environment);
    std::vector<char *> envp;
    for (QByteArray &variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.constData(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number, so the message is made from that and not from errno.
    if (spawned != 0) {
        run.errors = QByteArray("cannot start ") + argv[0] + ": " + std::strerror(spawned);
        return run;
    }
    run.started = true;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal handled by the test process may interrupt the wait; the child still runs then,
        // so the wait starts again.
        if (errno != EINTR) {
            run.errors = QByteArray("lost the program: ") + std::strerror(errno);
            return run;
        }
    }
    run.exitedNormally = WIFEXITED(status);
    // Exit code 3 gives 3. A program ended by a signal has no exit code and gets -1, with
    // exitedNormally false.
    run.exitCode = run.exitedNormally ? WEXITSTATUS(status) : -1;
    run.output = readAll(QFile::decodeName(outPath));
    run.errors = readAll(QFile::decodeName(errPath));
    return run;
}
