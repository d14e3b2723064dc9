// CSV export of all records and CSV import as a user runs them: whole
// `vantrel-cli` processes (start, open, work, exit), each beside the
// sqlite3 shell doing the same work on the same data in the same run:
// `.mode csv` export of the table, and `.import --csv` of the exported
// file into a new file. The two take turns, round after round, and each
// takes its median, so load that comes and goes on a shared machine falls
// on both alike (PairedRuns). Peak memory is the largest of the process's
// runs.
//
// Files: the sample generator's (four columns of two-decimal values) at
// 1M and 5M records, which shows that export all stays linear in the
// number of records (the page-by-page LIMIT/OFFSET export grew with the
// square); and 1M records of eight columns of the values many panels
// really store: 32-bit floats widened to doubles (54.3300018310547), and
// doubles of full precision.
#include "paired_runs.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <map>

namespace {

using Values = SampleOptions::Values;

// Wall and CPU medians of the sample generator's files by records, for
// the linearity ratio.
std::map<int, double> exportSeconds;
std::map<int, double> exportCpuSeconds;

struct Shape {
    int rows;
    Values values;
    int columns;

    explicit Shape(const benchmark::State& state)
        : rows(int(state.range(0)))
        , values(Values(state.range(1)))
        , columns(int(state.range(2)))
    {
    }
    QString file() const { return benchSampleFile(rows, false, columns, values); }
    QString exportPath() const
    {
        return QStringLiteral("%1/export_%2_%3_v%4.csv").arg(benchDir()).arg(rows).arg(valuesName(values)).arg(columns);
    }
    std::string label() const { return std::string(valuesName(values)) + " x" + std::to_string(columns); }
    bool generatorsOwn() const { return values == Values::Decimal && columns == 4; }
};

int roundsFor(int rows)
{
    return rows > 1000000 ? 5 : 9;
}

void BM_ExportProcess(benchmark::State& state)
{
    const Shape shape(state);
    const std::string file = shape.file().toStdString();
    const std::string out = shape.exportPath().toStdString();
    const std::string shellOut = out + ".shell";
    PairedRuns times;
    for (auto _ : state) {
        for (int round = 0; round < roundsFor(shape.rows); ++round) {
            // Neither pays for removing the output of the round before.
            QFile::remove(QString::fromStdString(out));
            QFile::remove(QString::fromStdString(shellOut));
            const ProcessRun shell = runProcess(
                {"sqlite3", "-cmd", ".mode csv", "-cmd", ".headers on", file, "select * from DataGrpData;"}, shellOut);
            const ProcessRun ours = runProcess({cliPath(), "export", file, out});
            times.add(ours, shell);
        }
        times.report(state, shape.rows);
        state.SetLabel(shape.label());
    }
    QFile::remove(QString::fromStdString(shellOut));
    if (!shape.generatorsOwn())
        return;
    exportSeconds[shape.rows] = median(times.ours);
    exportCpuSeconds[shape.rows] = median(times.oursCpu);
    if (exportSeconds.count(1000000) && shape.rows != 1000000) {
        state.counters["ratio_vs_1M"] = exportSeconds[shape.rows] / exportSeconds[1000000];
        state.counters["cpu_ratio_vs_1M"] = exportCpuSeconds[shape.rows] / exportCpuSeconds[1000000];
    }
}

void BM_ImportProcess(benchmark::State& state)
{
    const Shape shape(state);
    const std::string csv = shape.exportPath().toStdString();
    if (!QFile::exists(QString::fromStdString(csv)))
        runProcess({cliPath(), "export", shape.file().toStdString(), csv});
    const QString shellDb = QStringLiteral("%1/import_shell.db").arg(benchDir());
    const QString ourDb = QStringLiteral("%1/import_ours.db").arg(benchDir());
    PairedRuns times;
    for (auto _ : state) {
        for (int round = 0; round < roundsFor(shape.rows); ++round) {
            QFile::remove(shellDb);
            QFile::remove(ourDb);
            const ProcessRun shell = runProcess({"sqlite3", shellDb.toStdString(), ".import --csv " + csv + " t"});
            const ProcessRun ours = runProcess({cliPath(), "import", csv, "--out", ourDb.toStdString()});
            times.add(ours, shell);
        }
        times.report(state, shape.rows);
        state.SetLabel(shape.label());
    }
    QFile::remove(shellDb);
    QFile::remove(ourDb);
}

// Records, values, value columns.
void fileShapes(benchmark::internal::Benchmark* b)
{
    b->Args({1000000, int(Values::Decimal), 4});
    b->Args({5000000, int(Values::Decimal), 4});
    b->Args({1000000, int(Values::Float32), 8});
    b->Args({1000000, int(Values::Full), 8});
}

} // namespace

BENCHMARK(BM_ExportProcess)->Apply(fileShapes)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportProcess)->Apply(fileShapes)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
