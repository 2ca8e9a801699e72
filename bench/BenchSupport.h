#pragma once
// What every benchmark's setup shares: the tree size, stopping loudly when setup fails (a
// benchmark that measures a failed setup would report a lie), and running the registered ones.

#include <QString>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace bench {

// ARBORLY_BENCH_N persons, unsetPersons (100,000 unless given) unless set.
inline int personCount(int unsetPersons = 100000)
{
    const int n = qEnvironmentVariableIntValue("ARBORLY_BENCH_N");
    return n > 0 ? n : unsetPersons;
}

[[noreturn]] inline void fail(const QString &message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    std::abort();
}

// Runs the benchmarks the command line selects; the caller has made its Qt application first.
inline int runBenchmarks(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
