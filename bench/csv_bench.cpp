// CSV export of all records and CSV import as a user runs them: whole
// `vantrel-cli` processes (start, open, work, exit), each beside the
// sqlite3 shell doing the same work on the same data in the same run:
// `.mode csv` export of the table, and `.import --csv` of the exported
// file into a new file. The two take turns, round after round, and each
// takes its median, so load that comes and goes on a shared machine falls
// on both alike. The 5M export shows that export all stays linear in the
// number of records (the page-by-page LIMIT/OFFSET export grew with the
// square). Peak memory is the largest of the process's runs.
#include "paired_runs.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <map>

namespace {

// Wall and CPU medians by records, for the linearity ratio.
std::map<int, double> exportSeconds;
std::map<int, double> exportCpuSeconds;

QString exportPath(int rows)
{
    return QStringLiteral("%1/export_%2.csv").arg(benchDir()).arg(rows);
}

int roundsFor(int rows)
{
    return rows > 1000000 ? 5 : 9;
}

void BM_ExportProcess(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const std::string file = benchSampleFile(rows).toStdString();
    const std::string out = exportPath(rows).toStdString();
    const std::string shellOut = out + ".shell";
    PairedRuns times;
    for (auto _ : state) {
        for (int round = 0; round < roundsFor(rows); ++round) {
            // Neither pays for removing the output of the round before.
            QFile::remove(QString::fromStdString(out));
            QFile::remove(QString::fromStdString(shellOut));
            const ProcessRun shell = runProcess(
                {"sqlite3", "-cmd", ".mode csv", "-cmd", ".headers on", file, "select * from DataGrpData;"}, shellOut);
            const ProcessRun ours = runProcess({cliPath(), "export", file, out});
            times.add(ours, shell);
        }
        times.report(state, rows);
    }
    QFile::remove(QString::fromStdString(shellOut));
    exportSeconds[rows] = median(times.ours);
    exportCpuSeconds[rows] = median(times.oursCpu);
    if (exportSeconds.count(1000000) && rows != 1000000) {
        state.counters["ratio_vs_1M"] = exportSeconds[rows] / exportSeconds[1000000];
        state.counters["cpu_ratio_vs_1M"] = exportCpuSeconds[rows] / exportCpuSeconds[1000000];
    }
}

void BM_ImportProcess(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const std::string csv = exportPath(rows).toStdString();
    if (!QFile::exists(QString::fromStdString(csv)))
        runProcess({cliPath(), "export", benchSampleFile(rows).toStdString(), csv});
    const QString shellDb = QStringLiteral("%1/import_shell.db").arg(benchDir());
    const QString ourDb = QStringLiteral("%1/import_ours.db").arg(benchDir());
    PairedRuns times;
    for (auto _ : state) {
        for (int round = 0; round < roundsFor(rows); ++round) {
            QFile::remove(shellDb);
            QFile::remove(ourDb);
            const ProcessRun shell = runProcess({"sqlite3", shellDb.toStdString(), ".import --csv " + csv + " t"});
            const ProcessRun ours = runProcess({cliPath(), "import", csv, "--out", ourDb.toStdString()});
            times.add(ours, shell);
        }
        times.report(state, rows);
    }
    QFile::remove(shellDb);
    QFile::remove(ourDb);
}

} // namespace

BENCHMARK(BM_ExportProcess)->Arg(1000000)->Arg(5000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportProcess)->Arg(1000000)->Arg(5000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
