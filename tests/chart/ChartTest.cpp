// The chart library on its own, with no document and no window around it:
// what a page gives the curves, what the settings value decides, and how a
// long curve is thinned for drawing.
#include "chart/CCurveChart.h"
#include "chart/CCurveGraph.h"
#include "chart/CurveColours.h"
#include "chart/CurvePage.h"
#include "chart/CurveSettings.h"
#include "common/TestFiles.h"
#include "store/RecordPage.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

namespace {

// A chart is a widget: the area has no application object of its own.
void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "vantrel_tests_chart";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
}

// Key, value A, time, value B: the time need not follow the key.
RecordPage pageOf(int rows)
{
    RecordPage page;
    page.columns = QStringList{"RecordNo", "A", "CollectTime", "B"};
    for (int r = 0; r < rows; ++r) {
        PageRecord record;
        record.key = r + 1;
        record.cells = QStringList{QString::number(r * 1.5), QStringLiteral("2026-01-01 08:00:%1").arg(r, 2, 10, QChar('0')),
                                   QString::number(-r)};
        page.records.push_back(record);
    }
    return page;
}

TEST(CurvePage, RowsSampledFromTheFirstAndTimesOfEveryRow)
{
    const RecordPage page = pageOf(10);
    const struct {
        int interval;
        int step;
        std::vector<double> a;
    } cases[] = {
        {3, 3, {0, 4.5, 9, 13.5}},
        {1, 1, {0, 1.5, 3, 4.5, 6, 7.5, 9, 10.5, 12, 13.5}},
        {0, 1, {0, 1.5, 3, 4.5, 6, 7.5, 9, 10.5, 12, 13.5}},
        {-1, 1, {0, 1.5, 3, 4.5, 6, 7.5, 9, 10.5, 12, 13.5}},
        {20, 20, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        const CurvePage curves = CurvePage::fromPage(page, 2, c.interval);
        EXPECT_EQ(curves.step, c.step);
        ASSERT_EQ(curves.columns.size(), 2u);
        EXPECT_EQ(curves.columns[0].pageColumn, 1);
        EXPECT_EQ(curves.columns[0].name, QStringLiteral("A"));
        EXPECT_EQ(curves.columns[1].pageColumn, 3);
        EXPECT_EQ(curves.columns[0].values, c.a);
        EXPECT_EQ(curves.pointCount(), int(c.a.size()));
        // The time axis labels every row, sampled or not.
        ASSERT_EQ(curves.times.size(), 10);
        EXPECT_EQ(curves.times[9], QStringLiteral("2026-01-01 08:00:09"));
    }
}

TEST(CurvePage, CellsDrawAsTheNumberTheyBeginWith)
{
    RecordPage page = pageOf(4);
    page.records[1].cells[0] = QStringLiteral("abc");
    page.records[2].cells[0] = QStringLiteral("12.5abc");
    // A short record, as a file edited by hand may hold: empty cells.
    page.records[3].cells = QStringList{QStringLiteral("7")};
    const CurvePage curves = CurvePage::fromPage(page, 2, 1);
    EXPECT_EQ(curves.columns[0].values, (std::vector<double>{0, 0, 12.5, 7}));
    EXPECT_EQ(curves.columns[1].values, (std::vector<double>{0, -1, -2, 0}));
    EXPECT_EQ(curves.times[3], QString());
}

TEST(CurveSettings, FixedRangeFromTheTexts)
{
    const struct {
        int type;
        const char* min;
        const char* max;
        const char* unit;
        bool fixed;
        double lower, upper, step;
    } cases[] = {
        {1, "0.0", "100.0", "0.0", true, 0, 100, 0},
        {1, "-5", "5", "0.5", true, -5, 5, 0.5},
        {1, "10abc", "20", "", true, 10, 20, 0},
        {0, "0", "100", "10", false, 0, 0, 0},
        // Limits out of order or equal (a settings file written by hand).
        {1, "50", "10", "5", false, 0, 0, 0},
        {1, "", "", "", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.min) + " " + c.max);
        CurveSettings settings;
        settings.range = {c.type, QString::fromLatin1(c.min), QString::fromLatin1(c.max), QString::fromLatin1(c.unit)};
        const auto range = settings.fixedRange();
        ASSERT_EQ(range.has_value(), c.fixed);
        if (range) {
            EXPECT_EQ(range->lower, c.lower);
            EXPECT_EQ(range->upper, c.upper);
            EXPECT_EQ(range->unit, c.step);
        }
    }
}

// What the settings value alone decides, with no document to read from:
// which curves show and in the legend, their colours and line types, the
// title and the value range; the emphasis and a zoom outlive new curves.
TEST(CurveChart, DrawsWhatTheSettingsSay)
{
    ensureApplication();
    CCurveChart chart;
    chart.resize(900, 500);
    const CurvePage data = CurvePage::fromPage(pageOf(40), 2, 1);

    CurveSettings settings = CurveSettings::forColumns(QStringList{"RecordNo", "A", "CollectTime", "B"});
    chart.setCurves(data, settings, QStringLiteral("tank"));
    ASSERT_EQ(chart.graphCount(), 2);
    EXPECT_EQ(chart.title(), QStringLiteral("tank"));
    EXPECT_EQ(chart.seriesColumn(1), 3);
    EXPECT_EQ(chart.rowTimes().size(), 40);
    // Before any colour is kept, the theme's.
    EXPECT_EQ(chart.graph(0)->pen().color(), themeColour(0));
    EXPECT_EQ(chart.graph(1)->pen().color(), themeColour(1));
    EXPECT_EQ(chart.legend->itemCount(), 2);
    EXPECT_EQ(chart.xAxis->range(), QCPRange(0, 39));

    chart.emphasise(1);
    chart.xAxis->setRange(10, 20);
    std::next(settings.selection.begin(), 1)->shown = 0;
    settings.styles[QStringLiteral("B")] = CurveStyle{0x0000FF, 2};
    settings.coloursSet = true;
    settings.range = {1, QStringLiteral("-50"), QStringLiteral("80"), QStringLiteral("10")};
    chart.setCurves(data, settings, QStringLiteral("tank"), CCurveChart::Zoom::Keep);
    EXPECT_FALSE(chart.graph(0)->visible());
    EXPECT_TRUE(chart.graph(1)->visible());
    EXPECT_EQ(chart.legend->itemCount(), 1);
    EXPECT_EQ(chart.graph(1)->pen().color(), QColor(255, 0, 0));
    EXPECT_EQ(chart.graph(1)->pen().style(), Qt::DotLine);
    EXPECT_EQ(chart.graph(1)->pen().width(), 2);
    EXPECT_EQ(chart.yAxis->range(), QCPRange(-50, 80));
    EXPECT_EQ(chart.xAxis->range(), QCPRange(10, 20));

    // The whole page again, and never past it.
    chart.restoreFullPage();
    EXPECT_EQ(chart.xAxis->range(), QCPRange(0, 39));
    chart.xAxis->setRange(30, 60);
    EXPECT_EQ(chart.xAxis->range(), QCPRange(9, 39));
}

// The line data of a long curve: two points a pixel column, and a lone
// spike among them.
struct ExposedCurveGraph : CCurveGraph {
    using CCurveGraph::CCurveGraph;
    using CCurveGraph::getOptimizedLineData;
};

TEST(CurveGraph, DenseCurvesKeepEachColumnsBandAndEverySpike)
{
    ensureApplication();
    QCustomPlot plot;
    plot.resize(1000, 500);
    auto* graph = new ExposedCurveGraph(plot.xAxis, plot.yAxis);
    const int points = 100000;
    QVector<QCPGraphData> data(points);
    for (int i = 0; i < points; ++i)
        data[i] = QCPGraphData(i, std::sin(i / 50.0));
    data[77777].value = 25.0;
    graph->data()->set(data, true);
    plot.xAxis->setRange(0, points - 1);
    plot.yAxis->setRange(-2, 30);
    plot.replot();
    const double pixels = plot.axisRect()->width();

    QVector<QCPGraphData> line;
    graph->getOptimizedLineData(&line, graph->data()->constBegin(), graph->data()->constEnd());
    EXPECT_LE(line.size(), 2 * pixels + 4);
    double lowest = 1e9, highest = -1e9;
    bool spike = false;
    for (const QCPGraphData& point : line) {
        lowest = std::min(lowest, point.value);
        highest = std::max(highest, point.value);
        spike = spike || point.key == 77777;
    }
    EXPECT_TRUE(spike);
    EXPECT_EQ(highest, 25.0);
    EXPECT_LT(lowest, -0.9999);
    // Real points only, none made up between them.
    for (const QCPGraphData& point : line)
        ASSERT_EQ(point.value, data[int(point.key)].value) << point.key;

    // A short curve keeps every point.
    plot.xAxis->setRange(1000, 1100);
    const auto from = graph->data()->findBegin(1000);
    const auto to = graph->data()->findEnd(1100);
    graph->getOptimizedLineData(&line, from, to);
    EXPECT_EQ(line.size(), int(to - from));
}

} // namespace
