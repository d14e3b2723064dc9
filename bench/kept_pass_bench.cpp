// The pass kept between runs (CKeptPass), on the file with 8 value columns
// and ordered times. The kept passes go to a cache folder under the bench
// folder, never the user's.
//
//  - BM_KeptPassQuery: `vantrel-cli query` of one hour from the middle of
//    the file run again (the first run kept the pass, so this one bisects),
//    in turn with the sqlite3 shell copying the same range into a new file
//    by its scan; both files hold the same records (checked). The first
//    query, which reads the keys and times once and keeps them, is timed
//    once beside them.
//  - BM_KeptPassReopen: opening the file again: the kept pass read and
//    checked against the file (what the window's overview waits for before
//    it shows), in turn with the first pass over the file.
//  - BM_KeptPassAppend: 1000 records appended to a copy of the file, then
//    the kept pass brought up to date, round after round: the records read
//    and the time, beside the first pass over the copy.
#include "bench_support.h"
#include "paired_runs.h"

#include "store/CDataOperator.h"
#include "store/CKeptPass.h"
#include "store/CTrendScan.h"

#include <benchmark/benchmark.h>

#include <QCryptographicHash>
#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

constexpr int valueColumns = 8;

void useBenchCache()
{
    const QByteArray folder = (benchDir() + QStringLiteral("/kept-cache")).toLocal8Bit();
    setenv("XDG_CACHE_HOME", folder.constData(), 1);
}

// All records of a file's DataGrpData in rowid order, hashed, and their
// number: two files with the same hash hold the same records.
std::pair<qint64, QByteArray> recordsOf(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM DataGrpData ORDER BY rowid", -1, &statement, nullptr);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 count = 0;
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
            hash.addData(QByteArrayView(text ? text : "<null>"));
            hash.addData(QByteArrayView("|"));
        }
        ++count;
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return {count, hash.result()};
}

void exec(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort();
    sqlite3_close(db);
}

TrendSource sourceOf(const QString& file, qint64* records = nullptr)
{
    CDataOperator store;
    openStore(store, file, 1000);
    if (records)
        *records = store.recordCount;
    return TrendSource::of(store);
}

// The first pass over the file, kept; its wall time in seconds.
double passAndKeep(const TrendSource& source, qint64 records)
{
    CKeptPass kept(source, defaultTrendBuckets);
    const std::optional<FileIdentity> before = kept.identityNow();
    const auto start = std::chrono::steady_clock::now();
    CTrendScan scan(source);
    if (scan.run(defaultTrendBuckets, records) != CTrendScan::Scanned)
        std::abort();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!kept.keep(scan, before))
        std::abort();
    return seconds;
}

void BM_KeptPassQuery(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const QString file = benchSampleFile(rows, false, valueColumns);
    useBenchCache();
    CKeptPass::clear();
    const qint64 startSeconds = 1767225600 + rows / 2;
    const std::string start = CDataOperator::recordTimeText(startSeconds).toStdString();
    const std::string end = CDataOperator::recordTimeText(startSeconds + 3599).toStdString();
    const QString ours = benchDir() + QStringLiteral("/kept-query.db");
    const QString byShell = benchDir() + QStringLiteral("/kept-query-shell.db");
    const auto query = [&] {
        QFile::remove(ours);
        return runProcess({cliPath(), "query", file.toStdString(), start, end, "--out", ours.toStdString()},
                          "/dev/null");
    };
    const std::string copy = QStringLiteral("ATTACH '%1' AS o; CREATE TABLE o.DataGrpData AS SELECT * FROM DataGrpData"
                                            " WHERE CollectTime BETWEEN '%2' AND '%3';")
                                 .arg(byShell, QString::fromStdString(start), QString::fromStdString(end))
                                 .toStdString();
    const auto shell = [&] {
        QFile::remove(byShell);
        return runProcess({"sqlite3", file.toStdString(), copy}, "/dev/null");
    };
    for (auto _ : state) {
        const ProcessRun first = query();
        PairedRuns times;
        for (int round = 0; round < 5; ++round) {
            const ProcessRun second = query();
            times.add(second, shell());
        }
        const auto [count, hash] = recordsOf(ours);
        const auto [shellCount, shellHash] = recordsOf(byShell);
        if (count != 3600 || count != shellCount || hash != shellHash)
            std::abort();
        times.report(state, int(count));
        state.counters["first_query_ms"] = first.seconds * 1000;
        state.counters["records"] = double(count);
    }
    QFile::remove(ours);
    QFile::remove(byShell);
}

void BM_KeptPassReopen(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const QString file = benchSampleFile(rows, false, valueColumns);
    useBenchCache();
    qint64 records = 0;
    const TrendSource source = sourceOf(file, &records);
    for (auto _ : state) {
        std::vector<double> passes;
        std::vector<double> reopens;
        std::vector<double> ratios;
        for (int round = 0; round < 3; ++round) {
            passes.push_back(passAndKeep(source, records));
            const auto start = std::chrono::steady_clock::now();
            CKeptPass kept(source, defaultTrendBuckets);
            if (kept.restore(source.valueColumns) != CKeptPass::Restored::Exact
                || kept.buckets().recordCount() != records)
                std::abort();
            reopens.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            ratios.push_back(reopens.back() / passes.back());
        }
        state.SetIterationTime(median(reopens));
        state.counters["pass_ms"] = median(passes) * 1000;
        state.counters["ratio_vs_pass"] = median(reopens) / median(passes);
        state.counters["round_ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
        state.counters["round_ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    }
}

void BM_KeptPassAppend(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const QString original = benchSampleFile(rows, false, valueColumns);
    useBenchCache();
    const QString file = benchDir() + QStringLiteral("/kept-append.db");
    QFile::remove(file);
    if (!QFile::copy(original, file))
        std::abort();
    qint64 records = 0;
    const TrendSource source = sourceOf(file, &records);
    const double pass = passAndKeep(source, records);
    std::vector<double> appends;
    qint64 read = 0;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            // 1000 more records, a second apart, after the last.
            const qint64 from = records + 1;
            records += 1000;
            QStringList values;
            for (int v = 0; v < valueColumns; ++v)
                values << QStringLiteral("i * 0.5 + %1").arg(v);
            exec(file, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM n WHERE i < %2)"
                                      " INSERT INTO DataGrpData SELECT i, datetime(%3 + i - 1, 'unixepoch',"
                                      " 'localtime'), %4 FROM n")
                           .arg(from)
                           .arg(records)
                           .arg(1767225600)
                           .arg(values.join(u',')));
            const auto start = std::chrono::steady_clock::now();
            CKeptPass kept(source, defaultTrendBuckets);
            if (kept.restore(source.valueColumns) != CKeptPass::Restored::Grown
                || kept.buckets().recordCount() != records || !kept.buckets().timesOrdered())
                std::abort();
            appends.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            read = std::max(read, kept.recordsRead());
        }
        state.SetIterationTime(median(appends));
        state.counters["pass_ms"] = pass * 1000;
        state.counters["ratio_vs_pass"] = median(appends) / pass;
        state.counters["records_read"] = double(read);
        state.counters["slowest_ms"] = *std::max_element(appends.begin(), appends.end()) * 1000;
    }
    QFile::remove(file);
}

} // namespace

BENCHMARK(BM_KeptPassQuery)->Arg(20000000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeptPassReopen)->Arg(20000000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeptPassAppend)->Arg(20000000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
