// The Alarm Analysis view in the window. On each generated file (floods,
// chattering and standing alarms, acknowledgements):
//  - the view's analysis from the command to its figures shown, while a
//    5 ms timer notes the longest gap between its ticks: the longest the
//    window could not answer (the worker reads; the window shows progress
//    and at the end fills its tables and the chart);
//  - beside it, in turn, the same pass alone on this thread and the sqlite3
//    shell counting the raises per 10 minutes (the least a pass reading
//    every raise time does);
//  - the resident memory the view's analysis added, with the file open.
// The files: 250k and 1M alarms over the same span (so as many 10-minute
// intervals) with 200 alarm IDs, and 1M with 20000 IDs: what the analysis
// keeps grows with the IDs and the intervals, not with the records.
//
//   QT_QPA_PLATFORM=offscreen build/vantrel_gui_bench alarms
#include "alarm_view_bench.h"

#include "../bench_support.h"

#include "alarms/CAlarmAnalysis.h"
#include "analysis/CAlarmAnalysisView.h"
#include "analysis/CAnalysisRun.h"
#include "document/CVantrelDoc.h"
#include "app/CMainFrame.h"
#include "app/CVantrelApp.h"
#include "docview/CommandIds.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

namespace {

constexpr int tickMs = 5;

double ms(double seconds)
{
    return seconds * 1000.0;
}

// The same files as the alarms benchmark of the command line, kept in the
// bench folder between runs.
QString alarmFile(int rows, int density, int ids)
{
    QString name = QStringLiteral("%1/alarms_plant_%2").arg(benchDir()).arg(rows);
    if (density != 1)
        name += QStringLiteral("_dense%1").arg(density);
    if (ids != 200)
        name += QStringLiteral("_ids%1").arg(ids);
    const QString path = name + QStringLiteral(".db");
    if (QFile::exists(path))
        return path;
    std::fprintf(stderr, "generating %s ...\n", path.toLocal8Bit().constData());
    SampleOptions o;
    o.kind = SampleOptions::Alarms;
    o.rows = rows;
    o.realisticAlarms = true;
    o.alarmIds = ids;
    o.intervalMs = 1000 / density;
    const QString tmp = path + QStringLiteral(".part");
    if (writeSampleFile(tmp, o) != 0)
        std::abort();
    QFile::rename(tmp, path);
    return path;
}

// The longest gap over the interval between two ticks of a timer while
// `running` holds, and the ticks counted. Each wait sleeps until the next
// event: processEvents with a time limit would spin beside the worker.
std::pair<double, int> longestStall(const std::function<bool()>& running)
{
    double longest = 0;
    int ticks = 0;
    QElapsedTimer clock;
    clock.start();
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(tickMs);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, double(clock.nsecsElapsed()) / 1e6 - tickMs);
        clock.restart();
        ++ticks;
    });
    ticker.start();
    while (running())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The end itself (tables and chart filled) is the last stretch.
    QCoreApplication::processEvents();
    return {longest, ticks};
}

int benchFile(CVantrelApp& app, CMainFrame& frame, const QString& file, const char* what)
{
    auto* doc = qobject_cast<CVantrelDoc*>(app.OpenDocumentFile(file));
    if (!doc)
        return 1;
    frame.grab();
    const Memory before = memory();
    resetPeakMemory();

    QElapsedTimer clock;
    clock.start();
    frame.routeCommand(cmd::AlarmAnalysis);
    CAlarmAnalysisView* view = nullptr;
    for (CView* candidate : doc->views())
        if (auto* analysis = qobject_cast<CAlarmAnalysisView*>(candidate))
            view = analysis;
    if (!view)
        return 1;
    bool shown = false;
    QObject::connect(view, &CAlarmAnalysisView::analysisShown, [&] { shown = true; });
    const auto [stall, ticks] = longestStall([&] { return !shown; });
    const double inWindow = double(clock.nsecsElapsed()) / 1e9;
    frame.grab();
    if (view->run()->state() != CAnalysisRun::State::Done) {
        std::fprintf(stderr, "analysis failed: %s\n", qPrintable(view->run()->result().cause));
        return 1;
    }
    const Memory after = memory();
    const AlarmFigures& f = view->run()->alarmFigures();

    // In turn: the same pass alone, and the shell's count of raises per 10 minutes.
    const PassSource source = PassSource::of(doc->store());
    const QString shell = QStringLiteral("sqlite3 %1 \"select count(*), max(c) from (select count(*) c from AlarmTable "
                                         "group by CAST(strftime('%s', TriggerTime) AS INTEGER) / 600)\" > /dev/null")
                              .arg(shellQuote(file));
    const auto [alone, byShell] = medianSecondsInTurn(
        [&] {
            CAlarmAnalysis pass(source);
            if (!pass.run())
                std::abort();
        },
        [&] {
            if (std::system(shell.toLocal8Bit().constData()) != 0)
                std::abort();
        },
        3);

    std::printf("%s: %lld alarms, %lld alarm IDs, %lld intervals (%zu with raises)\n", what,
                static_cast<long long>(f.total), static_cast<long long>(f.distinctIds),
                static_cast<long long>(f.intervals), f.raisesPer10Minutes.size());
    std::printf("  view's analysis, command to figures shown: %8.1f ms  (pass alone %.1f ms, ratio %.2f; "
                "sqlite3 shell %.1f ms, ratio %.2f)\n",
                ms(inWindow), ms(alone), inWindow / alone, ms(byShell), inWindow / byShell);
    std::printf("  event loop's longest stall meanwhile:     %8.1f ms  (%d ticks of a %d ms timer)\n", stall, ticks,
                tickMs);
    std::printf("  resident memory the analysis added:      +%8.1f MB  (peak +%.1f MB)\n",
                after.resident - before.resident, after.peak - before.resident);
    doc->OnCloseDocument();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return stall > 50 ? 1 : 0;
}

} // namespace

int runAlarmViewBench(CVantrelApp& app, CMainFrame& frame)
{
    // Files first, so generating them takes nothing from the measures.
    const QString sparse = alarmFile(250000, 1, 200);
    const QString dense = alarmFile(1000000, 4, 200);
    const QString manyIds = alarmFile(1000000, 4, 20000);
    frame.grab();
    QElapsedTimer idleClock;
    idleClock.start();
    const double idleStall = longestStall([&] { return idleClock.elapsed() < 3000; }).first;
    std::printf("event loop's longest stall for 3 s with nothing running: %.1f ms (the machine's load)\n", idleStall);
    int result = 0;
    result = std::max(result, benchFile(app, frame, sparse, "250k alarms, 200 IDs"));
    result = std::max(result, benchFile(app, frame, dense, "1M alarms in the same span, 200 IDs"));
    result = std::max(result, benchFile(app, frame, manyIds, "1M alarms in the same span, 20000 IDs"));
    if (result)
        std::printf("a stall passed 50 ms\n");
    return result;
}
