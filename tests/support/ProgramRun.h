#pragma once
// Runs a program that a test needs (a recorder, a converter) to its end.
//
// Not QProcess: it starts its child with clone(CLONE_VM), and ThreadSanitizer's hook on that call
// runs its after-fork step in the child, whose memory is the parent's. The test process then ignores
// its own thread's accesses from there on and dies at its next new thread ("starting new threads
// after multi-threaded fork"). posix_spawn's clone is glibc's own and passes unseen.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

struct ProgramRun {
    bool started = false; // false: the program could not be started (see errors)
    bool exitedNormally = false;
    int exitCode = -1;
    QByteArray output; // standard output
    QByteArray errors; // standard error, or why it did not start
    bool succeeded() const { return started && exitedNormally && exitCode == 0; }
};

// Runs the program at path (a bare name is looked up in PATH) with the process's environment (each variable
// of environment set over it), input on its standard input, and waits for it to end. Output and errors go
// through files, so neither can fill up and stall the program.
ProgramRun runProgram(const QString &path, const QStringList &arguments, const QByteArray &input = {},
                      const QMap<QString, QString> &environment = {});
