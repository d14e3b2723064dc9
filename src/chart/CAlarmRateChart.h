#pragma once
#include "chart/CChart.h"

#include <QPoint>

#include <deque>
#include <vector>

struct AlarmInterval;

// The alarms raised per 10-minute interval of the clock over a whole alarm
// file, as bars: blue where an operator could follow, red where the
// interval was a flood (more than 10 alarms), with the flood line drawn at
// 10. The time axis reads the record clock (the local time the grid shows).
//
// A year of alarms has some 50000 intervals, more than the plot has
// pixels: where an interval would be narrower than two pixels, a bar
// stands for a run of intervals and is as high as the busiest of them, so
// a flood never disappears between two pixels and a replot draws at most
// a few bars per pixel column, however long the file. The bars follow the
// time range shown (zoom and pan).
//
// It knows no document: the analysis view and vantrel-cli hand it the
// intervals of AlarmFigures.
class CAlarmRateChart : public CChart
{
    Q_OBJECT
public:
    explicit CAlarmRateChart(QWidget* parent = nullptr);

    // Draws `intervals` (those with raises, in time order) over the
    // intervals from the one of `firstRaise` to the one of `lastRaise`,
    // titled `title`, the whole file shown.
    void setRates(const std::deque<AlarmInterval>& intervals, qint64 firstRaise, qint64 lastRaise,
                  const QString& title);
    // The whole file on the time axis.
    void showWholeFile();
    // The time range (seconds of the record clock) that shows every interval.
    QCPRange wholeFile() const { return whole; }

    // The interval (its index in what setRates was given) of the bar under
    // `position` in widget pixels: the busiest interval the bar stands
    // for, the earliest of equals; -1 where no bar stands.
    int intervalAt(const QPoint& position) const;
    // Intervals of the clock each bar shown stands for (1 when every
    // interval has its own bar).
    int intervalsPerBar() const { return perBar; }
    // Bars drawn, both colours.
    int barCount() const;

    // The flood threshold: an interval with more raises is a flood.
    static constexpr int floodAbove = 10;

protected:
    void fitToWidth() override;

private:
    void rebuildBars();
    void keepRangeInFile(const QCPRange& range);

    QCPBars* calmBars = nullptr;
    QCPBars* floodBars = nullptr;
    QCPItemStraightLine* floodLine = nullptr;
    QSharedPointer<QCPAxisTickerDateTime> timeTicker;
    // Start and raises of each interval with raises, in time order.
    std::vector<qint64> starts;
    std::vector<qint64> raises;
    QCPRange whole{0, 600};
    int perBar = 1;
    bool clamping = false;
};
