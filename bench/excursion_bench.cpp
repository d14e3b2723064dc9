// Excursions over the whole file and a file's record at a moment.
//
//  - BM_Excursions: the runs of Value1 above 100 or below 0 in a 5M-record
//    file where only ten stretches go beyond (a copy of the shared sample
//    file with ten spikes written in), in turn with the sqlite3 shell
//    selecting the same records ("select rowid, CollectTime, Value1 from
//    DataGrpData where Value1 > 100 or Value1 < 0"); with the overview's
//    buckets kept (only the stretches that can cross are read) and without.
//  - BM_MomentSearch: the record at or before a moment in the middle of the
//    5M-record file, by bisection (times known to be ordered) and by the
//    pass that a file of unknown order takes - what each follower of the
//    file in front waits for on its worker.
#include "bench_support.h"

#include "store/CDataOperator.h"
#include "store/CExcursionSearch.h"
#include "store/CMomentSearch.h"
#include "store/CTrendScan.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <sqlite3.h>

#include <cstdlib>

namespace {

constexpr int rows = 5000000;

// The shared 5M-record file with ten spikes of Value1 (150, far above the
// waves between 10 and 90), made once beside it.
QString spikedFile()
{
    const QString path = benchDir() + QStringLiteral("/excursions_5000000.db");
    if (QFile::exists(path))
        return path;
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(benchSampleFile(rows), part))
        std::abort();
    sqlite3* db = nullptr;
    sqlite3_open(part.toUtf8().constData(), &db);
    if (sqlite3_exec(db, "UPDATE DataGrpData SET Value1 = 150 WHERE rowid % 500000 BETWEEN 1 AND 3", nullptr,
                     nullptr, nullptr)
        != SQLITE_OK)
        std::abort();
    sqlite3_close(db);
    QFile::rename(part, path);
    return path;
}

TrendSource sourceOf(const QString& file)
{
    CDataOperator store;
    openStore(store, file, 1000);
    return TrendSource::of(store);
}

void BM_Excursions(benchmark::State& state)
{
    const bool kept = state.range(0) != 0;
    const QString file = spikedFile();
    const TrendSource source = sourceOf(file);
    CTrendBuckets buckets;
    if (kept) {
        CTrendScan scan(source);
        if (scan.run(2000, 0) != CTrendScan::Scanned)
            std::abort();
        buckets = scan.takeBuckets();
    }
    ExcursionLimits limits;
    limits.column = QStringLiteral("Value1");
    limits.above = 100;
    limits.below = 0;
    const QString sql =
        QStringLiteral("select rowid, CollectTime, Value1 from DataGrpData where Value1 > 100 or Value1 < 0;");
    const QByteArray shell = QStringLiteral("sqlite3 %1 %2 >/dev/null").arg(shellQuote(file), shellQuote(sql)).toLocal8Bit();
    size_t found = 0;
    qint64 candidates = 0;
    for (auto _ : state) {
        const auto [ours, byShell] = medianSecondsInTurn(
            [&] {
                CExcursionSearch search(source, limits);
                if (search.run(kept ? &buckets : nullptr) != CExcursionSearch::Found)
                    std::abort();
                found = search.excursions().size();
                candidates = search.candidates();
            },
            [&] {
                if (std::system(shell.constData()) != 0)
                    std::abort();
            },
            5);
        state.SetIterationTime(ours);
        state.counters["shell_ms"] = byShell * 1000;
        state.counters["ratio_vs_shell"] = ours / byShell;
    }
    state.counters["excursions"] = double(found);
    state.counters["candidates"] = double(candidates);
}

void BM_MomentSearch(benchmark::State& state)
{
    const bool ordered = state.range(0) != 0;
    CDataOperator store;
    openStore(store, benchSampleFile(rows), 1000);
    const CMomentSearch::Source source = CMomentSearch::Source::of(store);
    store.closeDataFile();
    // The middle of the file, half a second after a record.
    const QString moment = CDataOperator::recordTimeText(1767225600 + rows / 2) + QStringLiteral(".500");
    int probes = 0;
    for (auto _ : state) {
        const double seconds = medianSeconds(
            [&] {
                CMomentSearch search(source);
                if (search.run(moment, ordered) != CMomentSearch::Found)
                    std::abort();
                probes = search.probes();
            },
            5);
        state.SetIterationTime(seconds);
    }
    state.counters["probes"] = probes;
}

} // namespace

BENCHMARK(BM_Excursions)->ArgName("kept_pass")->Arg(1)->Arg(0)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MomentSearch)->ArgName("ordered")->Arg(1)->Arg(0)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
