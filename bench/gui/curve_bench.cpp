// The history curves on a file of 100000 records with 8 value columns, on
// pages of 1000 and of 100000 rows: building the curves with their first
// paint, a drag pan step and a tracking-line move, each with the repaint
// that follows it, against the store's own read of the same page and a
// full replot in the same run; and the peak memory the curve view adds.
// Both pages stay open and are measured in turns, so that a burst of load
// on a shared machine falls on both alike.
#include "curve_bench.h"

#include "../bench_support.h"

#include "curves/CChartLineView.h"
#include "curves/CCurveTracker.h"
#include "document/CVantrelDoc.h"
#include "store/CDataOperator.h"
#include "app/CMainFrame.h"
#include "app/CVantrelApp.h"
#include "docview/CMDIChildWnd.h"
#include "docview/CommandIds.h"

#include <qcustomplot.h>

#include <QCoreApplication>
#include <QFile>
#include <QMouseEvent>

#include <memory>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double ms(double seconds)
{
    return seconds * 1000.0;
}

struct BenchPage {
    int rows = 0;
    CVantrelDoc* doc = nullptr;
    CChartLineView* view = nullptr;
    // The same file opened by a store of its own, for the store's read.
    std::unique_ptr<CDataOperator> store;
    double peakMb = 0;
    std::vector<double> storeRead, build, replot, pan, track;
};

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// CPU time of this thread, which does all the work (SQLite, the chart and
// its raster paint): on a machine shared with other builds, wall time
// would mostly count the waits for a core.
void time(std::vector<double>& samples, int runs, const std::function<void()>& work)
{
    for (int i = 0; i < runs; ++i) {
        const double start = threadSeconds();
        work();
        samples.push_back(threadSeconds() - start);
    }
}

bool openPage(CVantrelApp& app, CMainFrame& frame, const QString& file, BenchPage& page)
{
    app.maxRowsPerPage = page.rows;
    page.doc = qobject_cast<CVantrelDoc*>(app.OpenDocumentFile(file));
    if (!page.doc)
        return false;
    QCoreApplication::processEvents();
    resetPeakMemory();
    const double before = memory().resident;
    frame.routeCommand(cmd::DrawCurves);
    for (CView* view : page.doc->views())
        if (auto* curves = qobject_cast<CChartLineView*>(view))
            page.view = curves;
    if (!page.view)
        return false;
    QCoreApplication::processEvents();
    page.view->chart()->replot(QCustomPlot::rpImmediateRefresh);
    page.peakMb = memory().peak - before;
    page.store = std::make_unique<CDataOperator>();
    openStore(*page.store, file, page.rows);
    return true;
}

void measureRound(BenchPage& page)
{
    page.view->GetParentFrame()->ActivateFrame(-1);
    QCoreApplication::processEvents();
    CChartLineView* view = page.view;
    QCustomPlot* plot = view->chart();

    time(page.storeRead, 1, [&] { page.store->readPage(1); });
    time(page.build, 3, [&] {
        view->OnUpdateChart(CChartLineView::Zoom::WholePage);
        plot->repaint();
    });
    time(page.replot, 7, [&] { plot->replot(QCustomPlot::rpImmediateRefresh); });

    // Drag steps of 40 pixels to and fro on a view of half the page, each
    // with the replot the drag asks for, as a user's pan runs them.
    const double half = (page.rows - 1) / 2.0;
    plot->xAxis->setRange(half / 2, half / 2 + half);
    plot->replot(QCustomPlot::rpImmediateRefresh);
    const QPointF centre = plot->axisRect()->center();
    const auto mouse = [plot](QEvent::Type type, const QPointF& at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, plot->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(plot, &event);
    };
    mouse(QEvent::MouseButtonPress, centre, Qt::LeftButton);
    int direction = 1;
    time(page.pan, 15, [&] {
        direction = -direction;
        mouse(QEvent::MouseMove, centre + QPointF(direction * 20, 0), Qt::LeftButton);
        plot->replot(QCustomPlot::rpImmediateRefresh);
    });
    mouse(QEvent::MouseButtonRelease, centre + QPointF(direction * 20, 0), Qt::NoButton);

    // The mouse between two places on the plot, each a different point.
    const QRect area = plot->axisRect()->rect();
    const QPointF left(area.left() + area.width() * 0.4, area.center().y());
    const QPointF right(area.left() + area.width() * 0.6, area.center().y());
    bool atLeft = false;
    time(page.track, 15, [&] {
        atLeft = !atLeft;
        view->tracker()->trackAt(atLeft ? left : right);
        plot->repaint();
    });
    view->tracker()->hide();
}

} // namespace

int runCurveBench(CVantrelApp& app, CMainFrame& frame)
{
    const QString file = benchSampleFile(100000, false, 8);
    std::printf("\nhistory curves: 100000 records, 8 value columns\n");
    BenchPage small;
    small.rows = 1000;
    BenchPage large;
    large.rows = 100000;
    // A file is open once in a run: the long page reads a copy.
    const QString copy = QStringLiteral("curves-long-page.db");
    QFile::remove(copy);
    QFile::copy(file, copy);
    if (!openPage(app, frame, file, small) || !openPage(app, frame, copy, large)) {
        std::fprintf(stderr, "curve view could not be opened\n");
        return 1;
    }
    for (int round = 0; round < 5; ++round) {
        measureRound(small);
        measureRound(large);
    }
    const QSize chart = large.view->chart()->size();
    std::printf("chart %dx%d pixels; CPU time of the window thread, medians of 5 rounds taken in turns\n", chart.width(), chart.height());
    std::printf("%-42s %12s %12s\n", "", "1000 rows", "100000 rows");
    const auto row = [](const char* what, const std::vector<double>& a, const std::vector<double>& b) {
        std::printf("%-42s %9.2f ms %9.2f ms\n", what, ms(median(a)), ms(median(b)));
    };
    row("store's read of the page", small.storeRead, large.storeRead);
    row("curves built, with their first paint", small.build, large.build);
    row("full replot with its paint", small.replot, large.replot);
    row("pan step with its paint", small.pan, large.pan);
    row("tracking-line move with its paint", small.track, large.track);
    std::printf("build and first paint / store's read (100000 rows): %.2f  (target <= 0.3)\n",
                median(large.build) / median(large.storeRead));
    std::printf("pan step, 100000 rows / 1000 rows:                  %.2f  (target <= 4)\n",
                median(large.pan) / median(small.pan));
    std::printf("tracking-line move / full replot (100000 rows):     %.2f  (target <= 0.2)\n",
                median(large.track) / median(large.replot));
    std::printf("peak memory added by the curve view (100000 rows):  %.1f MB  (1000 rows: %.1f MB)\n",
                large.peakMb, small.peakMb);
    for (BenchPage* page : {&small, &large})
        page->doc->OnCloseDocument();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
