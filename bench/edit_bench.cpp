// What safe editing costs: the safety copy taken before a file's first
// change (SQLite's backup, beside the sqlite3 shell's .backup and a plain
// cp of the same file), and one cell edit with its change journal flushed
// to the disk, beside the same edit unjournalled and the shell's UPDATE.
#include "bench_support.h"

#include "store/CChangeJournal.h"
#include "store/CDataOperator.h"
#include "store/SafetyCopy.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void BM_SafetyCopy(benchmark::State& state)
{
    const QString file = benchSampleFile(int(state.range(0)));
    const QString copy = QDir(benchDir()).filePath(QStringLiteral("safety-copy.db"));
    CDataOperator store;
    // The store stays open, so takeSafetyCopy reads through its live handle while the shell opens
    // the file anew on each run.
    openStore(store, file, 1000);
    const QString shellBackup = QStringLiteral("sqlite3 %1 \".backup '%2'\"").arg(shellQuote(file), copy);
    double ours = 0;
    double shell = 0;
    for (auto _ : state) {
        // Three turns of each per iteration; only our time is reported as the iteration time.
        const auto [a, b] = medianSecondsInTurn(
            [&] {
                if (!takeSafetyCopy(store.db.handle(), copy))
                    std::abort();
            },
            [&] {
                if (std::system(shellBackup.toLocal8Bit().constData()) != 0)
                    std::abort();
            },
            3);
        ours += a;
        shell += b;
        state.SetIterationTime(a);
    }
    // Shell and our totals are averaged over the iterations for the counters.
    const double n = double(state.iterations());
    state.counters["shell_backup_ms"] = shell / n * 1000;
    state.counters["ratio_vs_shell_backup"] = ours / shell;
    // cp is timed once after the loop, as a floor for any copy of the file.
    state.counters["cp_ms"] = medianShellSeconds(QStringLiteral("cp %1 %2").arg(shellQuote(file), shellQuote(copy)), 3) * 1000;
    QFile::remove(copy);
}

void BM_JournalledEdit(benchmark::State& state)
{
    const QString source = benchSampleFile(int(state.range(0)));
    const QString file = QDir(benchDir()).filePath(QStringLiteral("edit-bench.db"));
    const QString journalPath = file + QStringLiteral(".journal");
    // Edits go to a fresh copy, so the shared sample file stays unchanged for other benchmarks.
    QFile::remove(file);
    if (!QFile::copy(source, file))
        std::abort();
    CDataOperator store;
    openStore(store, file, 1000);
    CChangeJournal journal;
    if (!journal.create(journalPath, file))
        std::abort();
    int value = 0;
    const auto edit = [&](bool journalled) {
        // The recorder is switched on each call, so the two timings differ only in the journal;
        // value keeps rising so every edit writes a new value.
        store.setChangeRecorder(journalled ? &journal : nullptr);
        if (store.updateCell(500, QStringLiteral("Value1"), QString::number(++value)) != CDataOperator::Edited)
            std::abort();
    };
    double withJournal = 0;
    double without = 0;
    for (auto _ : state) {
        // 21 turns, since one edit is short and its time spreads widely.
        const auto [a, b] = medianSecondsInTurn([&] { edit(true); }, [&] { edit(false); }, 21);
        withJournal += a;
        without += b;
        state.SetIterationTime(a);
    }
    const double n = double(state.iterations());
    state.counters["unjournalled_ms"] = without / n * 1000;
    state.counters["journal_ratio"] = withJournal / without;
    state.counters["shell_update_ms"] =
        medianShellSeconds(QStringLiteral("sqlite3 %1 'UPDATE DataGrpData SET Value1 = 1 WHERE rowid = 501;'")
                               .arg(shellQuote(file)), 5) * 1000;
    // Journal first, then the store, then the edited copy, so nothing is left in the bench folder.
    journal.remove();
    store.closeDataFile();
    QFile::remove(file);
}

} // namespace

BENCHMARK(BM_SafetyCopy)->Arg(1000000)->Arg(5000000)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JournalledEdit)->Arg(1000000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
