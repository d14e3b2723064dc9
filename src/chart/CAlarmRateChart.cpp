#include "chart/CAlarmRateChart.h"

#include "alarms/AlarmFigures.h"
#include "i18n/LangKeys.h"
#include "i18n/LangText.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 intervalSeconds = 600;
// The narrowest time range the axis zooms to: an hour, six bars.
constexpr double narrowestRange = 6.0 * intervalSeconds;
// Pixels an interval's own bar needs; narrower, bars stand for runs.
constexpr double pixelsPerBar = 2.0;

const QColor calmColour(0x35, 0x84, 0xe4);
const QColor floodColour(0xe0, 0x1b, 0x24);

// `value` rounded down to a multiple of `step`, also below zero.
qint64 floorTo(qint64 value, qint64 step)
{
    const qint64 q = value / step;
    return (value % step < 0 ? q - 1 : q) * step;
}

QString analysisText(int key)
{
    return langText(langkeys::AlarmAnalysis, key);
}

QCPBars* makeBars(QCPAxis* x, QCPAxis* y, const QColor& colour)
{
    auto* bars = new QCPBars(x, y);
    bars->setPen(Qt::NoPen);
    bars->setBrush(colour);
    bars->setWidthType(QCPBars::wtPlotCoords);
    return bars;
}

} // namespace

CAlarmRateChart::CAlarmRateChart(QWidget* parent) : CChart(parent)
{
    timeTicker.reset(new QCPAxisTickerDateTime);
    // The record clock counts the local wall time as if it were UTC, so the
    // labels show the times the grid shows whatever the machine's zone.
    timeTicker->setDateTimeSpec(Qt::UTC);
    timeTicker->setDateTimeFormat(QStringLiteral("yyyy-MM-dd\nhh:mm"));
    xAxis->setTicker(timeTicker);
    yAxis->setLabel(analysisText(langkeys::AlarmAnalysisKey::ChartAxis));
    calmBars = makeBars(xAxis, yAxis, calmColour);
    calmBars->setName(analysisText(langkeys::AlarmAnalysisKey::ChartRaised));
    floodBars = makeBars(xAxis, yAxis, floodColour);
    floodBars->setName(analysisText(langkeys::AlarmAnalysisKey::ChartFlood));
    calmBars->addToLegend();
    floodBars->addToLegend();
    floodLine = new QCPItemStraightLine(this);
    floodLine->setPen(QPen(floodColour, 1, Qt::DashLine));
    floodLine->point1->setCoords(0, floodAbove);
    floodLine->point2->setCoords(1, floodAbove);
    connect(xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, &CAlarmRateChart::keepRangeInFile);
}

void CAlarmRateChart::setRates(const std::deque<AlarmInterval>& intervals, qint64 firstRaise, qint64 lastRaise,
                               const QString& title)
{
    starts.clear();
    raises.clear();
    starts.reserve(intervals.size());
    raises.reserve(intervals.size());
    for (const AlarmInterval& interval : intervals) {
        starts.push_back(interval.start);
        raises.push_back(interval.raises);
    }
    whole = QCPRange(double(AlarmFigures::intervalStart(firstRaise)),
                     double(AlarmFigures::intervalStart(lastRaise) + intervalSeconds));
    setTitle(title);
    fitToWidth();
    showWholeFile();
}

void CAlarmRateChart::showWholeFile()
{
    xAxis->setRange(whole);
    rebuildBars();
    replot();
}

void CAlarmRateChart::keepRangeInFile(const QCPRange& range)
{
    if (clamping)
        return;
    QCPRange kept = range;
    const double narrowest = std::min(whole.size(), narrowestRange);
    if (kept.size() > whole.size())
        kept = whole;
    if (kept.size() < narrowest)
        kept = QCPRange(kept.center() - narrowest / 2, kept.center() + narrowest / 2);
    if (kept.lower < whole.lower)
        kept += whole.lower - kept.lower;
    if (kept.upper > whole.upper)
        kept -= kept.upper - whole.upper;
    if (kept != range) {
        clamping = true;
        xAxis->setRange(kept);
        clamping = false;
    }
    rebuildBars();
}

void CAlarmRateChart::rebuildBars()
{
    // A chart never shown (one laid out for print, for a file) has had no
    // resize event: its plot is laid out here on its size, or the bars
    // would be cut for the width of a chart that is not there.
    if (!isVisible() && viewport() != rect()) {
        setViewport(rect());
        updateLayout();
    }
    const QCPRange shown = xAxis->range();
    const double pixels = std::max(1, axisRect()->width());
    const double intervalsShown = std::max(1.0, shown.size() / intervalSeconds);
    perBar = std::max(1, int(std::ceil(intervalsShown * pixelsPerBar / pixels)));
    const qint64 barSeconds = qint64(perBar) * intervalSeconds;

    // A screen's width either side, so a pan shows bars before the next
    // rebuild; runs start on multiples of their length, so a bar stands
    // for the same intervals wherever the range is panned to.
    const double from = shown.lower - shown.size();
    const double to = shown.upper + shown.size();
    auto first = std::lower_bound(starts.begin(), starts.end(), qint64(std::floor(from)));
    const auto last = std::upper_bound(first, starts.end(), qint64(std::ceil(to)));

    QVector<QCPBarsData> calm;
    QVector<QCPBarsData> flood;
    qint64 peak = 0;
    for (auto it = first; it != last;) {
        const qint64 run = floorTo(*it, barSeconds);
        qint64 most = 0;
        for (; it != last && *it < run + barSeconds; ++it)
            most = std::max(most, raises[size_t(it - starts.begin())]);
        const QCPBarsData bar(double(run) + barSeconds / 2.0, double(most));
        (most > floodAbove ? flood : calm).push_back(bar);
        if (run + barSeconds > shown.lower && run < shown.upper)
            peak = std::max(peak, most);
    }
    // Bars of single intervals keep a gap between them; runs stand side
    // by side, as the time they cover does.
    const double width = perBar == 1 ? intervalSeconds * 0.8 : double(barSeconds);
    calmBars->setWidth(width);
    floodBars->setWidth(width);
    calmBars->data()->set(calm, true);
    floodBars->data()->set(flood, true);
    // The flood line always in sight, and a little room above the highest bar.
    yAxis->setRange(0, std::max<double>(floodAbove + 2, double(peak) * 1.08));
}

int CAlarmRateChart::intervalAt(const QPoint& position) const
{
    if (!axisRect()->rect().contains(position) || starts.empty())
        return -1;
    const double x = xAxis->pixelToCoord(position.x());
    const qint64 barSeconds = qint64(perBar) * intervalSeconds;
    const qint64 run = floorTo(qint64(std::floor(x)), barSeconds);
    auto it = std::lower_bound(starts.begin(), starts.end(), run);
    int best = -1;
    for (; it != starts.end() && *it < run + barSeconds; ++it) {
        const int index = int(it - starts.begin());
        if (best < 0 || raises[size_t(index)] > raises[size_t(best)])
            best = index;
    }
    if (best < 0)
        return -1;
    // A click above the bar's top is beside it, not on it.
    const double top = yAxis->coordToPixel(double(raises[size_t(best)]));
    return position.y() >= top - 2 ? best : -1;
}

int CAlarmRateChart::barCount() const
{
    return calmBars->data()->size() + floodBars->data()->size();
}

void CAlarmRateChart::fitToWidth()
{
    CChart::fitToWidth();
    // The ticker rounds the step to whole hours and days, which may put
    // half as many labels again as asked for: room for that too.
    const QFontMetrics metrics(xAxis->tickLabelFont());
    const int labelWidth = metrics.horizontalAdvance(QStringLiteral("0000-00-00")) * 3 / 2 + 24;
    const int axisWidth = std::max(1, width() - legend->maximumSize().width() - 80);
    timeTicker->setTickCount(std::max(2, axisWidth / labelWidth));
    if (!starts.empty())
        rebuildBars();
}
