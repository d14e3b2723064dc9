// The chart of alarms per 10 minutes on its own: bars of single intervals
// when there is room, runs of intervals as high as their busiest when there
// is not, floods in their own colour either way, and a click finding the
// interval behind a bar.
#include "alarms/AlarmFigures.h"
#include "chart/CAlarmRateChart.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <deque>

namespace {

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

constexpr qint64 day = 86400;
constexpr qint64 start = 1767225600; // 2026-01-01 00:00:00 on the record clock

// Two raises in every interval of `days` days, and one flood of 25 raises.
std::deque<AlarmInterval> plantIntervals(int days, qint64 floodAt)
{
    std::deque<AlarmInterval> intervals;
    for (qint64 t = start; t < start + days * day; t += 600)
        intervals.push_back({t, t == floodAt ? 25 : 2, {}});
    return intervals;
}

// Data of both bar series: {bars, highest, flood bars}.
struct Drawn {
    int bars = 0;
    double highest = 0;
    int floods = 0;
};
Drawn drawn(CAlarmRateChart& chart)
{
    Drawn d;
    for (int p = 0; p < chart.plottableCount(); ++p) {
        auto* bars = qobject_cast<QCPBars*>(chart.plottable(p));
        if (!bars)
            continue;
        for (auto it = bars->data()->constBegin(); it != bars->data()->constEnd(); ++it) {
            ++d.bars;
            d.highest = std::max(d.highest, it->value);
            if (it->value > CAlarmRateChart::floodAbove)
                ++d.floods;
        }
    }
    return d;
}

TEST(AlarmRateChart, RunsOfIntervalsKeepTheirBusiestAndAClickFindsIt)
{
    ensureApplication();
    const qint64 floodAt = start + 3 * day + 7 * 600;
    const std::deque<AlarmInterval> intervals = plantIntervals(10, floodAt);
    CAlarmRateChart chart;
    chart.resize(600, 300);
    chart.setRates(intervals, start + 5, start + 10 * day - 1, QStringLiteral("plant"));
    chart.replot();
    EXPECT_EQ(chart.wholeFile().lower, double(start));
    EXPECT_EQ(chart.wholeFile().upper, double(start + 10 * day));

    // 1440 intervals on a plot of some 450 pixels: runs of several.
    EXPECT_GT(chart.intervalsPerBar(), 1);
    Drawn whole = drawn(chart);
    EXPECT_LE(whole.bars, 1440 / chart.intervalsPerBar() + 2);
    EXPECT_EQ(whole.highest, 25);
    EXPECT_EQ(whole.floods, 1);

    const auto pixelOf = [&](qint64 t, double value) {
        return QPoint(int(chart.xAxis->coordToPixel(double(t) + 300)), int(chart.yAxis->coordToPixel(value)));
    };
    const int floodIndex = int((floodAt - start) / 600);
    EXPECT_EQ(chart.intervalAt(pixelOf(floodAt, 12)), floodIndex);
    // Above the run's highest bar, and outside the plot, there is no bar.
    EXPECT_EQ(chart.intervalAt(pixelOf(floodAt, 27)), -1);
    EXPECT_EQ(chart.intervalAt(QPoint(1, 1)), -1);

    // Zoomed to two hours, every interval has its own bar.
    chart.xAxis->setRange(double(floodAt - 3600), double(floodAt + 3600));
    chart.replot();
    EXPECT_EQ(chart.intervalsPerBar(), 1);
    EXPECT_EQ(chart.intervalAt(pixelOf(floodAt + 600, 1)), floodIndex + 1);
    EXPECT_EQ(chart.intervalAt(pixelOf(floodAt, 20)), floodIndex);
    EXPECT_EQ(chart.intervalAt(pixelOf(floodAt + 600, 20)), -1);

    // Zoomed out past the file, the whole file and no more.
    chart.xAxis->setRange(double(start - 30 * day), double(start + 60 * day));
    EXPECT_EQ(chart.xAxis->range(), chart.wholeFile());
}

TEST(AlarmRateChart, OneIntervalAndTimesBefore1970)
{
    ensureApplication();
    const struct {
        qint64 first;
        qint64 last;
    } cases[] = {{start + 61, start + 61}, {-601, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        std::deque<AlarmInterval> intervals;
        for (qint64 t = AlarmFigures::intervalStart(c.first); t <= c.last; t += 600)
            intervals.push_back({t, 3, {}});
        CAlarmRateChart chart;
        chart.resize(400, 300);
        chart.setRates(intervals, c.first, c.last, QString());
        chart.replot();
        EXPECT_EQ(drawn(chart).bars, int(intervals.size()));
        EXPECT_EQ(chart.intervalAt(QPoint(int(chart.xAxis->coordToPixel(double(intervals.front().start) + 300)),
                                          int(chart.yAxis->coordToPixel(1)))),
                  0);
    }
}

} // namespace
