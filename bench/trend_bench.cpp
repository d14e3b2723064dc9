// The overview of the whole file and finding records by time.
//
//  - BM_TrendScan: the overview's scan of the 5M-record file with 8 value
//    columns into 2000 buckets, in turn with the sqlite3 shell computing
//    the same buckets (min and max of every value column per 2500 records,
//    the first rowid and time); and what the scan keeps: the buckets'
//    size, and the resident memory the scan raised.
//  - BM_TimeRange: a one-hour time range of the 20M-record file with 8
//    value columns (ordered times, as a panel writes them) copied into a
//    new file, with the records found by bisection on the rowid, in turn
//    with the same range found by the scan.
#include "bench_support.h"

#include "store/CDataOperator.h"
#include "store/CTimeSearch.h"
#include "store/CTrendScan.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <cstdlib>

namespace {

constexpr int valueColumns = 8;

void BM_TrendScan(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const QString file = benchSampleFile(rows, false, valueColumns);
    CDataOperator store;
    openStore(store, file, 1000);
    const TrendSource source = TrendSource::of(store);
    const qint64 records = store.recordCount;
    store.closeDataFile();
    const int wanted = 2000;
    const qint64 size = (records + wanted - 1) / wanted;

    QStringList aggregates{QStringLiteral("min(rowid)"), QStringLiteral("min(CollectTime)")};
    for (int v = 1; v <= valueColumns; ++v)
        aggregates << QStringLiteral("min(Value%1), max(Value%1)").arg(v);
    const QString sql = QStringLiteral("select %1 from DataGrpData group by (rowid - 1) / %2;")
                            .arg(aggregates.join(QStringLiteral(", ")))
                            .arg(size);
    const QByteArray shell = QStringLiteral("sqlite3 %1 %2 >/dev/null").arg(shellQuote(file), shellQuote(sql)).toLocal8Bit();

    CTrendBuckets kept;
    for (auto _ : state) {
        resetPeakMemory();
        const Memory before = memory();
        const auto [scan, byShell] = medianSecondsInTurn(
            [&] {
                CTrendScan trend(source);
                if (trend.run(wanted, records) != CTrendScan::Scanned)
                    std::abort();
                kept = trend.takeBuckets();
            },
            [&] {
                if (std::system(shell.constData()) != 0)
                    std::abort();
            },
            5);
        const Memory after = memory();
        state.SetIterationTime(scan);
        state.counters["shell_ms"] = byShell * 1000;
        state.counters["ratio_vs_shell"] = scan / byShell;
        state.counters["scan_peak_mb"] = after.peak - before.resident;
    }
    // The buckets as they lie in memory: the fixed part and the time texts
    // of their first and last records.
    double bytes = double(sizeof(CTrendBuckets));
    for (int b = 0; b < kept.bucketCount(); ++b)
        bytes += double(sizeof(CTrendBuckets::Bucket)) + double(kept.bucket(b).firstTime.bytes.capacity())
                 + double(kept.bucket(b).lastTime.bytes.capacity()) + 2.0 * kept.columnCount() * sizeof(double)
                 + double(sizeof(qint64));
    state.counters["buckets"] = kept.bucketCount();
    state.counters["buckets_kb"] = bytes / 1024;
}

void BM_TimeRange(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const QString file = benchSampleFile(rows, false, valueColumns);
    CDataOperator store;
    openStore(store, file, 1000);
    // An hour from the middle of the file: one record a second from
    // 2026-01-01 00:00:00 UTC.
    const qint64 startSeconds = 1767225600 + rows / 2;
    const QString start = CDataOperator::recordTimeText(startSeconds);
    const QString end = CDataOperator::recordTimeText(startSeconds + 3599);
    const QString out = benchDir() + QStringLiteral("/range.db");
    const auto extract = [&](bool ordered) {
        QFile::remove(out);
        store.setTimesOrdered(ordered);
        if (store.exportTimeRange(out, start, end) != CDataOperator::Extracted)
            std::abort();
    };
    for (auto _ : state) {
        const auto [bisection, scan] = medianSecondsInTurn([&] { extract(true); }, [&] { extract(false); }, 5);
        state.SetIterationTime(bisection);
        state.counters["scan_ms"] = scan * 1000;
        state.counters["ratio_vs_scan"] = bisection / scan;
    }
    // The search alone (the rest is writing the new file, which both pay).
    int probes = 0;
    const double search = medianSeconds(
        [&] {
            CTimeSearch bisect(store.db, store.tableName, store.rowidAlias(), QStringLiteral("CollectTime"));
            if (!bisect.firstAtOrAfter(start) || !bisect.firstAfter(end))
                std::abort();
            probes = bisect.probes();
        },
        5);
    state.counters["search_ms"] = search * 1000;
    state.counters["probes"] = probes;
    QFile::remove(out);
}

} // namespace

BENCHMARK(BM_TrendScan)->Arg(5000000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeRange)->Arg(20000000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
