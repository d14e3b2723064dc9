// Opening a document and changing pages as the window does it, on a
// generated file of 5M records, each beside the store doing the same work
// on its own: the window's cost over the store's is what the document,
// the views and the paint add.
//
//  - memory of a 100000-row page: resident and peak resident size, over the
//    process before the file was opened, with the page shown and after a
//    page change (the page is held once, by the store);
//  - open to the first paint, against the store's own open (count, page
//    starts, page 1);
//  - page change to page 2 and to the last page, with their paints;
//  - the first and the last screen of a 100000-row page;
//  - page change between two 100000-row pages with its paint, against the
//    store's own read of the same page;
//  - the history curves (curve_bench.cpp);
//  - the overview of the whole file (overview_bench.cpp);
//  - the alarm analysis view (alarm_view_bench.cpp), run alone with "alarms".
//
// Prints median wall times; a separate program because the window needs a
// QApplication, which Google Benchmark's main has not.
//
//   QT_QPA_PLATFORM=offscreen build/vantrel_gui_bench [records | curves | overview | alarms]
#include "../bench_support.h"
#include "alarm_view_bench.h"
#include "curve_bench.h"
#include "overview_bench.h"

#include "report/CReportGridModel.h"
#include "document/CVantrelDoc.h"
#include "report/CVantrelView.h"
#include "app/CMainFrame.h"
#include "app/CVantrelApp.h"
#include "docview/MessageSeam.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

namespace {

CVantrelView* reportView(CVantrelDoc* doc)
{
    for (CView* view : doc->views())
        if (auto* report = qobject_cast<CVantrelView*>(view))
            return report;
    return nullptr;
}

// Paints the main window offscreen, as the first screen after a change.
void paint(CMainFrame* frame)
{
    frame->grab();
}

double ms(double seconds)
{
    return seconds * 1000.0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings (the recent-file list) and cache of a throwaway home, not
    // the user's.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    QApplication application(argc, argv);
    const bool curvesOnly = argc > 1 && std::strcmp(argv[1], "curves") == 0;
    const bool overviewOnly = argc > 1 && std::strcmp(argv[1], "overview") == 0;
    const bool alarmsOnly = argc > 1 && std::strcmp(argv[1], "alarms") == 0;
    const int records = argc > 1 && !curvesOnly && !overviewOnly && !alarmsOnly ? std::atoi(argv[1]) : 5000000;

    // A working folder of its own, with the language files of the build.
    QTemporaryDir work;
    const QString dataDir = QCoreApplication::applicationDirPath();
    QDir().mkpath(work.filePath(QStringLiteral("Language")));
    for (const QFileInfo& entry : QDir(dataDir + QStringLiteral("/Language")).entryInfoList(QDir::Files))
        QFile::copy(entry.absoluteFilePath(), work.filePath(QStringLiteral("Language/") + entry.fileName()));
    QDir::setCurrent(work.path());
    uilib::setMessageResponder([](const uilib::MessageRequest& request) {
        std::fprintf(stderr, "message: %s\n", qPrintable(request.text));
        return uilib::MessageAnswer::Ok;
    });

    CVantrelApp app;
    app.setExecutableFolder(work.filePath(QStringLiteral("bin")));
    QDir().mkpath(work.filePath(QStringLiteral("bin")));
    if (!app.InitInstance()) {
        std::fprintf(stderr, "start-up failed\n");
        return 1;
    }
    auto* frame = static_cast<CMainFrame*>(app.mainFrame());
    if (curvesOnly || overviewOnly || alarmsOnly) {
        frame->resize(1300, 860);
        const int result = curvesOnly     ? runCurveBench(app, *frame)
                           : overviewOnly ? runOverviewBench(app, *frame)
                                          : runAlarmViewBench(app, *frame);
        delete app.mainFrame();
        app.ExitInstance();
        return result;
    }
    const QString file = benchSampleFile(records);
    frame->resize(1100, 640);
    paint(frame);

    const auto openDocument = [&] {
        auto* doc = qobject_cast<CVantrelDoc*>(app.OpenDocumentFile(file));
        if (!doc) {
            std::fprintf(stderr, "open failed\n");
            std::exit(1);
        }
        paint(frame);
        return doc;
    };
    // The overview's scan reads the whole file in a worker thread after the
    // open; the steps below measure the window without it. Each wait
    // sleeps until the worker's next report (with a time limit,
    // processEvents would not wait but spin beside the worker).
    const auto settle = [](CVantrelDoc* doc) {
        while (doc->overview().state() == CTrendOverview::State::Scanning)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    const auto closeDocument = [&](CVantrelDoc* doc) {
        doc->OnCloseDocument();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };

    std::printf("file: %d records, %.0f MB\n", records, double(QFileInfo(file).size()) / 1e6);

    // Memory first, while no earlier step has raised the peak: a page of
    // 100000 rows shown, then the next one.
    constexpr int bigPage = 100000;
    app.maxRowsPerPage = bigPage;
    const Memory before = memory();
    CVantrelDoc* doc = openDocument();
    settle(doc);
    const Memory shown = memory();
    doc->openPage(2);
    paint(frame);
    const Memory changed = memory();
    std::printf("memory of a %d-row page over %.1f MB before the open:\n", bigPage, before.resident);
    std::printf("  shown:              resident +%6.1f MB, peak +%6.1f MB\n", shown.resident - before.resident,
                shown.peak - before.resident);
    std::printf("  after a page change: resident +%6.1f MB, peak +%6.1f MB\n", changed.resident - before.resident,
                changed.peak - before.resident);

    // The first and the last screen of the long page.
    QTableView* grid = reportView(doc)->grid();
    std::printf("%d-row page: %d rows in the grid\n", bigPage, reportView(doc)->gridModel()->rowCount());
    const auto [top, bottom] = medianSecondsInTurn(
        [&] {
            grid->scrollToTop();
            grid->viewport()->grab();
        },
        [&] {
            grid->scrollToBottom();
            grid->viewport()->grab();
        },
        21);
    std::printf("repaint of the first screen: %8.3f ms\n", ms(top));
    std::printf("repaint of the last screen:  %8.3f ms  (ratio %.2f)\n", ms(bottom), bottom / top);

    // Page change between two long pages, against the store's own read of
    // them, alternating in the same way.
    double bigChange = 0;
    double bigRead = 0;
    {
        CDataOperator store;
        openStore(store, file, bigPage);
        std::tie(bigChange, bigRead) = medianSecondsInTurn(
            [&] {
                doc->openPage(doc->currentPage == 1 ? 2 : 1);
                paint(frame);
            },
            [&] { store.readPage(store.pageNumber == 1 ? 2 : 1); }, 9);
    }
    closeDocument(doc);
    std::printf("page change between %d-row pages with its paint: %8.1f ms  (the store's read %.1f ms, ratio %.2f)\n",
                bigPage, ms(bigChange), ms(bigRead), bigChange / bigRead);

    // Open to the first paint, against the store's own open.
    app.maxRowsPerPage = 1000;
    const auto [open, storeOpen] = medianSecondsInTurn([&] { closeDocument(openDocument()); },
                                                       [&] {
                                                           CDataOperator store;
                                                           openStore(store, file, 1000);
                                                       },
                                                       9);
    std::printf("open document to its first paint: %8.1f ms  (the store's open %.1f ms, ratio %.2f)\n", ms(open),
                ms(storeOpen), open / storeOpen);

    // Page changes, each from page 1, with the paint that follows.
    doc = openDocument();
    settle(doc);
    const auto pageChange = [&](int page) {
        doc->openPage(1);
        paint(frame);
        QElapsedTimer timer;
        timer.start();
        doc->openPage(page);
        paint(frame);
        return double(timer.nsecsElapsed()) / 1e9;
    };
    std::vector<double> seconds;
    std::vector<double> lasts;
    for (int run = 0; run < 9; ++run) {
        seconds.push_back(pageChange(2));
        lasts.push_back(pageChange(doc->pageCount));
    }
    const double second = median(seconds);
    const double last = median(lasts);
    std::printf("page change to page 2 with its paint:            %8.2f ms\n", ms(second));
    std::printf("page change to the last page (%d) with its paint: %8.2f ms  (ratio %.2f)\n", doc->pageCount,
                ms(last), last / second);
    closeDocument(doc);

    frame->resize(1300, 860);
    int result = runCurveBench(app, *frame);
    result = std::max(result, runOverviewBench(app, *frame));
    delete app.mainFrame();
    app.ExitInstance();
    return result;
}
