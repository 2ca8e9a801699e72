// Date parser benchmarks: one million readings of texts already read (the cache), and 100,000
// distinct texts read from scratch in the mix a family tree holds (numeric days, month names late in
// the format list, qualifiers, ranges). Settings live in a temporary home, so the user's are untouched.

#include "model/DateParser.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <QTemporaryDir>

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

// The number of texts must match what dateText() can number without a repeat; distinctTexts() goes
// through all of them.
constexpr int distinctCount = 100000;
constexpr int cachedReadings = 1000000;

// Text number i, distinct for every i below distinctCount.
QString dateText(int i)
{
    // A fixed English locale keeps the month names the same whatever the system's language; being
    // static, it is built once and not per text.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Five neighbouring values of i share one date and differ in form. k steps through 28 days,
    // then 12 months, then the years (28 * 12 = 336), so no date returns, and days up to 28 exist
    // in every month. i = 1234 gives k = 246, day 23, month 9, year 1000 and, as 1234 % 5 is 4,
    // "BET 23.9.1000 AND 1010".
    const int k = i / 5;
    const int day = k % 28 + 1;
    const int month = (k / 28) % 12 + 1;
    const int year = 1000 + k / 336;
    const QString dotted = QStringLiteral("%1.%2.%3").arg(day).arg(month).arg(year);
    switch (i % 5) {
    case 0:
        return dotted;
    case 1:
        return QStringLiteral("%1 %2 %3")
            .arg(day)
            .arg(english.monthName(month, QLocale::ShortFormat))
            .arg(year);
    case 2:
        return QStringLiteral("%1 %2 %3")
            .arg(english.monthName(month, QLocale::ShortFormat))
            .arg(day)
            .arg(year);
    case 3:
        return QStringLiteral("Abt ") + dotted;
    default:
        return QStringLiteral("BET %1 AND %2").arg(dotted).arg(year + 10);
    }
}

QStringList distinctTexts()
{
    QStringList texts;
    texts.reserve(distinctCount);
    for (int i = 0; i < distinctCount; ++i)
        texts.append(dateText(i));
    return texts;
}

void BM_CachedParses(benchmark::State &state)
{
    DateParser::resetDateCache();
    QStringList texts;
    for (int i = 0; i < 1000; ++i)
        texts.append(dateText(i));
    // An untimed first reading puts each text in the cache, so the loop below meets only texts
    // read before, each of them 1,000 times per iteration.
    for (const QString &text : texts)
        DateParser::dateFromString(text);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        qint64 sum = 0;
        for (int i = 0; i < cachedReadings; ++i)
            sum += DateParser::dateFromString(texts[i % texts.size()]).isValid() ? 1 : 0;
        benchmark::DoNotOptimize(sum);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["readings"] = cachedReadings;
}

void BM_DistinctParses(benchmark::State &state)
{
    const QStringList texts = distinctTexts();
    int failed = 0;
    for (auto _ : state) {
        // Emptied before the clock starts: each iteration parses from scratch, and the reset is
        // not counted.
        DateParser::resetDateCache();
        // Restarted per iteration, so the counter shows the failures of one pass and not the sum
        // of five.
        failed = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const QString &text : texts)
            failed += DateParser::dateFromString(text).isValid() ? 0 : 1;
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["texts"] = texts.size();
    state.counters["unreadable"] = failed;
}

// The reported time is the one given to SetIterationTime(), here for a million readings: 1 ms
// means 1 ns a reading.
BENCHMARK(BM_CachedParses)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistinctParses)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    // Both variables are set ahead of the application object and the date formats, so that no
    // settings path is looked up in the user's home first.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Arborly"));
    DateParser::setStandardDateFormats();
    return bench::runBenchmarks(argc, argv);
}
