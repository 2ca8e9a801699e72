#pragma once
// What every benchmark's setup shares: the tree size, and stopping loudly when setup fails (a
// benchmark that measures a failed setup would report a lie).

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace bench {

// ARBORLY_BENCH_N persons, 100,000 unless set.
inline int personCount()
{
    const int n = qEnvironmentVariableIntValue("ARBORLY_BENCH_N");
    return n > 0 ? n : 100000;
}

[[noreturn]] inline void fail(const QString &message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    std::abort();
}

} // namespace bench
