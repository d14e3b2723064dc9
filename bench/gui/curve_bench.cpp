// The history curves on a file of 100000 records with 8 value columns, on
// pages of 1000 and of 100000 rows: building the curves with their first
// paint, a pan step and a tracking-line move, each with the repaint that
// follows it, against the store's own read of the same page and a full
// replot in the same run; and the peak memory the curve view adds on the
// 100000-row page.
#include "curve_bench.h"

#include "../bench_support.h"

#include "curves/CChartLineView.h"
#include "curves/CCurveTracker.h"
#include "document/CVantrelDoc.h"
#include "app/CMainFrame.h"
#include "app/CVantrelApp.h"
#include "docview/CommandIds.h"

#include <qcustomplot.h>

#include <QCoreApplication>
#include <QFile>
#include <QMouseEvent>

#include <cstdio>

namespace {

double ms(double seconds)
{
    return seconds * 1000.0;
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').front().toLong();
    return -1;
}

// Sets the peak to the current size, so the next peak read belongs to
// what runs in between.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct PageFigures {
    double storeRead = 0;
    double build = 0;
    double pan = 0;
    double track = 0;
    double replot = 0;
    long peakKb = 0;
    QSize chartSize;
};

CChartLineView* curveView(CVantrelDoc* doc)
{
    for (CView* view : doc->views())
        if (auto* curves = qobject_cast<CChartLineView*>(view))
            return curves;
    return nullptr;
}

bool measurePage(CVantrelApp& app, CMainFrame& frame, const QString& file, int rows, PageFigures& figures)
{
    app.maxRowsPerPage = rows;
    auto* doc = qobject_cast<CVantrelDoc*>(app.OpenDocumentFile(file));
    if (!doc)
        return false;
    QCoreApplication::processEvents();

    resetPeak();
    const long before = statusKb("VmRSS");
    frame.routeCommand(cmd::DrawCurves);
    CChartLineView* view = curveView(doc);
    if (!view)
        return false;
    QCoreApplication::processEvents();
    QCustomPlot* plot = view->chart();
    plot->replot(QCustomPlot::rpImmediateRefresh);
    figures.peakKb = statusKb("VmHWM") - before;
    figures.chartSize = plot->size();

    figures.storeRead = medianSeconds([&] { doc->store.readPage(1); }, 5);
    figures.build = medianSeconds([&] {
        view->OnUpdateChart(CChartLineView::Zoom::WholePage);
        plot->repaint();
    }, 7);
    figures.replot = medianSeconds([&] { plot->replot(QCustomPlot::rpImmediateRefresh); }, 21);

    // Drag steps of 40 pixels to and fro on a view of half the page, each
    // with the replot the drag asks for, as a user's pan runs them.
    const double half = (rows - 1) / 2.0;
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
    figures.pan = medianSeconds([&] {
        direction = -direction;
        mouse(QEvent::MouseMove, centre + QPointF(direction * 20, 0), Qt::LeftButton);
        plot->replot(QCustomPlot::rpImmediateRefresh);
    }, 41);
    mouse(QEvent::MouseButtonRelease, centre + QPointF(direction * 20, 0), Qt::NoButton);

    // The mouse between two places on the plot, each a different point.
    const QRect area = plot->axisRect()->rect();
    const QPointF left(area.left() + area.width() * 0.4, area.center().y());
    const QPointF right(area.left() + area.width() * 0.6, area.center().y());
    bool atLeft = false;
    figures.track = medianSeconds([&] {
        atLeft = !atLeft;
        view->tracker()->trackAt(atLeft ? left : right);
        plot->repaint();
    }, 41);

    doc->OnCloseDocument();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

} // namespace

int runCurveBench(CVantrelApp& app, CMainFrame& frame)
{
    const QString file = benchSampleFile(100000, false, 8);
    std::printf("\nhistory curves: 100000 records, 8 value columns\n");
    PageFigures small;
    PageFigures large;
    if (!measurePage(app, frame, file, 1000, small) || !measurePage(app, frame, file, 100000, large)) {
        std::fprintf(stderr, "curve view could not be opened\n");
        return 1;
    }
    std::printf("chart %dx%d pixels\n", large.chartSize.width(), large.chartSize.height());
    std::printf("%-42s %12s %12s\n", "", "1000 rows", "100000 rows");
    const auto row = [](const char* what, double a, double b) {
        std::printf("%-42s %9.2f ms %9.2f ms\n", what, ms(a), ms(b));
    };
    row("store's read of the page", small.storeRead, large.storeRead);
    row("curves built, with their first paint", small.build, large.build);
    row("full replot with its paint", small.replot, large.replot);
    row("pan step with its paint", small.pan, large.pan);
    row("tracking-line move with its paint", small.track, large.track);
    std::printf("build and first paint / store's read (100000 rows): %.2f  (target <= 0.3)\n",
                large.build / large.storeRead);
    std::printf("pan step, 100000 rows / 1000 rows:                  %.2f  (target <= 4)\n",
                large.pan / small.pan);
    std::printf("tracking-line move / full replot (100000 rows):     %.2f  (target <= 0.2)\n",
                large.track / large.replot);
    std::printf("peak memory added by the curve view (100000 rows):  %.1f MB  (1000 rows: %.1f MB)\n",
                double(large.peakKb) / 1024.0, double(small.peakKb) / 1024.0);
    return 0;
}
