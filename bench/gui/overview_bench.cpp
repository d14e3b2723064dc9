// The overview in the window, on the 5M-record file with 8 value columns:
// the curves shown with the strip under them while the scan runs in its
// worker thread, and meanwhile the longest stall of the window's event
// loop (a 5 ms timer that notes the longest gap between its ticks, with
// the strip repainting its progress); the scan's time in the window beside
// the scan alone; the strip's paint, with its pixel columns computed anew
// and from what it kept; a click in the strip to its record's page with
// the paint that follows; the resident memory the overview added; the file
// opened again, its overview from the pass the first open kept.
#include "overview_bench.h"

#include "../bench_support.h"

#include "curves/CChartLineView.h"
#include "curves/COverviewStrip.h"
#include "document/CVantrelDoc.h"
#include "store/CTrendScan.h"
#include "app/CMainFrame.h"
#include "app/CVantrelApp.h"
#include "docview/CommandIds.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <utility>
#include <cstdio>
#include <vector>

namespace {

double ms(double seconds)
{
    return seconds * 1000.0;
}

// A tick every few milliseconds: often enough to see any stall that a
// person would notice, seldom enough that the ticking itself takes no
// share of a core worth counting from the worker.
constexpr int tickMs = 5;

// The longest gap over the interval between two ticks of a timer while
// `running` holds, and the ticks counted.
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
    // Waits for each event (the ticks come every few ms). processEvents
    // with a time limit would not wait: it drops WaitForMoreEvents and
    // spins, and the spinning took the worker's share of a core.
    while (running())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return {longest, ticks};
}

} // namespace

int runOverviewBench(CVantrelApp& app, CMainFrame& frame)
{
    const QString file = benchSampleFile(5000000, false, 8);
    app.maxRowsPerPage = 1000;
    frame.grab();
    const Memory before = memory();

    // The scan alone, for comparison, before the window's.
    double alone = 0;
    {
        CDataOperator store;
        openStore(store, file, 1000);
        const TrendSource source = TrendSource::of(store);
        alone = medianSeconds([&] { CTrendScan(source).run(2000, store.recordCount); }, 1);
    }

    QElapsedTimer idleClock;
    idleClock.start();
    const double idleStall = longestStall([&] { return idleClock.elapsed() < 3000; }).first;

    QElapsedTimer scanClock;
    scanClock.start();
    auto* doc = qobject_cast<CVantrelDoc*>(app.OpenDocumentFile(file));
    if (!doc)
        return 1;
    frame.routeCommand(cmd::DrawCurves);
    CChartLineView* view = nullptr;
    for (CView* candidate : doc->views())
        if (auto* curves = qobject_cast<CChartLineView*>(candidate))
            view = curves;
    if (!view)
        return 1;
    COverviewStrip* strip = view->overviewStrip();

    // The event loop while the worker reads: every gap between two ticks
    // over the interval is time the window could not answer in.
    const auto [stall, ticks] =
        longestStall([doc] { return doc->overview().state() == CTrendOverview::State::Scanning; });
    const double inWindow = double(scanClock.nsecsElapsed()) / 1e9;
    if (doc->overview().state() != CTrendOverview::State::Ready) {
        std::fprintf(stderr, "overview scan failed\n");
        return 1;
    }
    frame.grab();
    const Memory after = memory();

    // The strip's paint: its pixel columns computed anew (after a resize or
    // a settings change), and from what it kept (a page change).
    QImage image(strip->size(), QImage::Format_ARGB32_Premultiplied);
    const auto paint = [&](bool anew) {
        return medianSeconds(
            [&] {
                if (anew)
                    strip->refresh();
                strip->render(&image);
            },
            21);
    };
    const double paintAnew = paint(true);
    const double paintKept = paint(false);

    // A click on the strip's middle: the nearest record read, its page
    // opened, the window painted.
    const QRect area = strip->plotArea();
    const double click = medianSeconds(
        [&] {
            strip->clickAt(QPoint(area.left() + area.width() / 2 + (doc->currentPage % 2), area.center().y()));
            frame.grab();
        },
        9);

    std::printf("overview of %lld records in %d buckets, %d value columns\n",
                static_cast<long long>(doc->overview().buckets().recordCount()),
                doc->overview().buckets().bucketCount(), doc->overview().buckets().columnCount());
    std::printf("scan in the window (open to done):   %8.1f ms  (the scan alone %.1f ms, ratio %.2f)\n",
                ms(inWindow), ms(alone), inWindow / alone);
    std::printf("event loop's longest stall meanwhile: %7.1f ms  (%d ticks of a %d ms timer)\n", stall, ticks, tickMs);
    std::printf("the same for 3 s with no scan:        %7.1f ms  (what the machine's load alone makes)\n", idleStall);
    std::printf("strip paint, columns anew:            %7.2f ms\n", ms(paintAnew));
    std::printf("strip paint, columns kept:            %7.2f ms\n", ms(paintKept));
    std::printf("click in the strip to its page, painted: %5.1f ms\n", ms(click));
    std::printf("resident memory over before the open: +%.1f MB (peak +%.1f MB)\n", after.resident - before.resident,
                after.peak - before.resident);
    doc->OnCloseDocument();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The same file opened again: the pass the first open kept (in this
    // run's own cache folder) is checked against the file and shown.
    QElapsedTimer reopenClock;
    reopenClock.start();
    doc = qobject_cast<CVantrelDoc*>(app.OpenDocumentFile(file));
    if (!doc)
        return 1;
    while (doc->overview().state() == CTrendOverview::State::Scanning)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    frame.grab();
    const double reopen = double(reopenClock.nsecsElapsed()) / 1e9;
    if (doc->overview().state() != CTrendOverview::State::Ready || !doc->overview().fromKeptPass()) {
        std::fprintf(stderr, "the kept pass was not taken\n");
        return 1;
    }
    std::printf("opened again, overview from the kept pass: %5.1f ms  (%.3f of the first open's)\n", ms(reopen),
                reopen / inWindow);
    doc->OnCloseDocument();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
