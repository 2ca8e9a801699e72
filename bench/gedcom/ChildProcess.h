#pragma once
// For the GEDCOM benchmarks that measure a user's run in a process of its own: the resident
// high-water mark, and running this program again with arguments that make it a child which
// reports "<peak MB> <milliseconds> <main thread's CPU milliseconds>" through a pipe.

#include "bench/BenchSupport.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace bench {

// The resident high-water mark in MiB, from /proc/self/status.
inline double peakResidentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// The CPU time of the calling thread so far (user and system), in milliseconds: on a shared
// machine steadier than the wall time of a run whose work is mostly on one thread.
inline qint64 threadCpuMilliseconds()
{
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) != 0)
        return -1;
    const auto ms = [](const timeval &time) {
        return qint64(time.tv_sec) * 1000 + qint64(time.tv_usec) / 1000;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The child's side: writes its own high-water mark, the milliseconds and the CPU milliseconds of
// its main thread to the descriptor (the mark the system keeps for it begins with the parent's
// pages, shared until the exec).
inline bool reportToParent(int descriptor, qint64 milliseconds, qint64 mainThreadCpuMilliseconds)
{
    const QByteArray report = QByteArray::number(peakResidentMegabytes()) + ' ' +
                              QByteArray::number(milliseconds) + ' ' +
                              QByteArray::number(mainThreadCpuMilliseconds);
    return write(descriptor, report.constData(), size_t(report.size())) == report.size();
}

struct ChildReport {
    double peakMegabytes = 0;
    double seconds = 0; // as the child reported them
    double mainThreadCpuSeconds = 0;
    double wallSeconds = 0; // from the start to the end of the process
};

// Runs this program with the arguments and the pipe's descriptor last; fails the benchmark when
// the child fails or reports nothing.
inline ChildReport runChild(const QList<QByteArray> &arguments)
{
    const QByteArray program =
        QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        fail(QStringLiteral("Cannot make a pipe for the child process"));
    QList<QByteArray> all{program};
    all += arguments;
    all.append(QByteArray::number(pipeEnds[1]));
    std::vector<char *> argv;
    for (QByteArray &argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    QElapsedTimer timer;
    timer.start();
    const pid_t child = fork();
    if (child < 0)
        fail(QStringLiteral("Cannot start the child process"));
    if (child == 0) {
        close(pipeEnds[0]);
        execv(program.constData(), argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail(QStringLiteral("The child process failed (status %1)").arg(status));
    ChildReport report;
    report.wallSeconds = double(timer.nsecsElapsed()) / 1e9;
    char reported[64] = {};
    const ssize_t length = read(pipeEnds[0], reported, sizeof reported - 1);
    close(pipeEnds[0]);
    const QList<QByteArray> parts = QByteArray(reported, int(std::max<ssize_t>(length, 0))).split(' ');
    if (parts.size() != 3)
        fail(QStringLiteral("The child process reported no peak"));
    report.peakMegabytes = parts[0].toDouble();
    report.seconds = parts[1].toDouble() / 1000.0;
    report.mainThreadCpuSeconds = parts[2].toDouble() / 1000.0;
    return report;
}

} // namespace bench
