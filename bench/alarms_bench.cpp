// The alarm analysis as a user runs it: whole `vantrel-cli alarms`
// processes on a generated plant's alarm file (floods, chattering IDs,
// standing alarms, acknowledgements; 200 alarm IDs), in turn with the
// sqlite3 shell counting the raises per 10 minutes - the least any
// analysis must do, one pass that reads every raise time:
//
//   select count(*), max(c) from (select count(*) c from AlarmTable
//       group by CAST(strftime('%s', TriggerTime) AS INTEGER) / 600)
//
// The analysis reads the alarm ID, recover time and acknowledge time as
// well and computes every figure. Peak memory shows what it keeps grows
// with the alarm IDs and the 10-minute intervals, not with the records:
// the dense file holds 1M records in the span of the 250k one (its quiet
// gaps a quarter as long), so as many intervals.
#include "paired_runs.h"

#include "store/SampleGenerator.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

QString benchAlarmFile(int rows, int density)
{
    const QString path = QStringLiteral("%1/alarms_plant_%2%3.db")
                             .arg(benchDir())
                             .arg(rows)
                             .arg(density == 1 ? QString() : QStringLiteral("_dense%1").arg(density));
    if (QFile::exists(path))
        return path;
    std::fprintf(stderr, "generating %s ...\n", path.toLocal8Bit().constData());
    SampleOptions o;
    o.kind = SampleOptions::Alarms;
    o.rows = rows;
    o.realisticAlarms = true;
    o.alarmIds = 200;
    o.intervalMs = 1000 / density;
    const QString tmp = path + ".part";
    if (writeSampleFile(tmp, o) != 0)
        std::abort();
    QFile::rename(tmp, path);
    return path;
}

void BM_AlarmsProcess(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const std::string file = benchAlarmFile(rows, int(state.range(1))).toStdString();
    const std::string shellSql = "select count(*), max(c) from (select count(*) c from AlarmTable group by "
                                 "CAST(strftime('%s', TriggerTime) AS INTEGER) / 600)";
    PairedRuns times;
    for (auto _ : state) {
        for (int round = 0; round < 9; ++round) {
            const ProcessRun shell = runProcess({"sqlite3", file, shellSql});
            const ProcessRun ours = runProcess({cliPath(), "alarms", file, "--format", "json"});
            times.add(ours, shell);
        }
        times.report(state, rows);
    }
}

} // namespace

BENCHMARK(BM_AlarmsProcess)
    ->Args({250000, 1})
    ->Args({1000000, 1})
    ->Args({1000000, 4})
    ->ArgNames({"records", "density"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
