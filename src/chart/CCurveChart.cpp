#include "chart/CCurveChart.h"

#include "chart/CCurveGraph.h"
#include "chart/CTimeLabelTicker.h"
#include "chart/CUnitTicker.h"
#include "chart/CurveColours.h"
#include "chart/CurvePage.h"
#include "i18n/LangKeys.h"
#include "i18n/LangText.h"

#include <algorithm>

namespace {

// The most ticks a fixed range's unit may put on the value axis before the
// axis draws a multiple of the unit instead.
constexpr int maxFixedTicks = 500;

} // namespace

CCurveChart::CCurveChart(QWidget* parent) : CChart(parent)
{
    timeTicker.reset(new CTimeLabelTicker);
    xAxis->setTicker(timeTicker);
    yAxis->setLabel(langText(langkeys::LineChart, langkeys::LineChartKey::ValueAxisName));
    connect(xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, &CCurveChart::keepTimeRangeOnPage);
}

CCurveChart::~CCurveChart() = default;

void CCurveChart::setCurves(const CurvePage& data, const CurveSettings& settings, const QString& title, Zoom zoom)
{
    shownSettings = settings;
    clearGraphs();
    columns.clear();
    const int points = data.pointCount();
    for (const CurvePage::Column& column : data.columns) {
        auto* graph = new CCurveGraph(xAxis, yAxis);
        graph->setName(column.name);
        QVector<QCPGraphData> values(points);
        for (int p = 0; p < points; ++p)
            values[p] = QCPGraphData(double(p) * data.step, column.values[size_t(p)]);
        graph->data()->set(values, true);
        columns.push_back(column.pageColumn);
    }
    if (emphasised >= graphCount())
        emphasised = -1;
    applyStyles();

    const QCPRange shown = xAxis->range();
    const bool wholePageShown = shown == wholePage();
    rowCount = int(data.times.size());
    timeTicker->setTimes(data.times);
    setTitle(title);
    applyValueRange();
    xAxis->setRange(wholePage());
    if (zoom == Zoom::Keep && !wholePageShown)
        xAxis->setRange(shown);
    fitToWidth();
    replot();
}

void CCurveChart::applyStyles()
{
    legend->clearItems();
    for (int i = 0; i < graphCount(); ++i) {
        QCPGraph* curve = graph(i);
        const CurveStyle style = shownSettings.styleOf(curve->name());
        curve->setPen(QPen(shownSettings.colourOf(curve->name(), i), i == emphasised ? 2 : 1,
                           penStyleOf(style.lineType)));
        curve->setVisible(shownSettings.isShown(columns[size_t(i)]));
        // The legend names the curves drawn, in column order.
        if (curve->visible())
            curve->addToLegend();
    }
}

void CCurveChart::applyValueRange()
{
    if (const auto fixed = shownSettings.fixedRange()) {
        yAxis->setRange(fixed->lower, fixed->upper);
        if (fixed->unit > 0) {
            // The unit is the tick step, exactly, as the user set it. Only
            // a unit that would ask for more than maxFixedTicks ticks
            // (0.001 on a range of 1000: a million) is drawn in multiples
            // of itself, few enough for the cap.
            yAxis->setTicker(QSharedPointer<QCPAxisTicker>(new CUnitTicker(fixed->unit, maxFixedTicks, yAxis)));
        } else {
            // A unit of 0 asks for no tick step at all; a step of 0 would
            // put endless ticks on the axis.
            yAxis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
        }
        return;
    }
    yAxis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
    bool found = false;
    QCPRange values;
    for (int i = 0; i < graphCount(); ++i) {
        if (!graph(i)->visible())
            continue;
        bool graphFound = false;
        const QCPRange range = graph(i)->getValueRange(graphFound);
        if (!graphFound)
            continue;
        values = found ? QCPRange(std::min(values.lower, range.lower), std::max(values.upper, range.upper)) : range;
        found = true;
    }
    if (!found)
        return;
    // A little room above and below, so the highest and lowest points do
    // not sit on the frame; a flat curve gets a unit either way.
    const double margin = values.size() > 0 ? values.size() * 0.05 : 1.0;
    yAxis->setRange(values.lower - margin, values.upper + margin);
}

QCPRange CCurveChart::wholePage() const
{
    if (rowCount <= 1)
        return QCPRange(-1, 1);
    return QCPRange(0, rowCount - 1);
}

void CCurveChart::keepTimeRangeOnPage(const QCPRange& range)
{
    if (clamping)
        return;
    const QCPRange page = wholePage();
    QCPRange kept = range;
    const double narrowest = std::min(page.size(), 4.0);
    if (kept.size() > page.size())
        kept = page;
    if (kept.size() < narrowest)
        kept = QCPRange(kept.center() - narrowest / 2, kept.center() + narrowest / 2);
    if (kept.lower < page.lower)
        kept += page.lower - kept.lower;
    if (kept.upper > page.upper)
        kept -= kept.upper - page.upper;
    if (kept == range)
        return;
    clamping = true;
    xAxis->setRange(kept);
    clamping = false;
}

void CCurveChart::restoreFullPage()
{
    applyValueRange();
    xAxis->setRange(wholePage());
    replot();
}

void CCurveChart::emphasise(int series)
{
    if (series >= graphCount())
        series = -1;
    if (series == emphasised)
        return;
    const auto setWidth = [this](int index, int width) {
        QPen pen = graph(index)->pen();
        pen.setWidth(width);
        graph(index)->setPen(pen);
    };
    if (emphasised >= 0 && emphasised < graphCount())
        setWidth(emphasised, 1);
    if (series >= 0)
        setWidth(series, 2);
    emphasised = series;
    replot();
}

int CCurveChart::seriesColumn(int series) const
{
    return series >= 0 && series < int(columns.size()) ? columns[size_t(series)] : -1;
}

const QStringList& CCurveChart::rowTimes() const
{
    return timeTicker->rowTimes();
}

void CCurveChart::fitToWidth()
{
    CChart::fitToWidth();
    // As many time labels as fit side by side with room between them.
    const QFontMetrics metrics(xAxis->tickLabelFont());
    const int labelWidth = metrics.horizontalAdvance(QStringLiteral("0000-00-00 ")) + 24;
    const int axisWidth = std::max(1, width() - legend->maximumSize().width() - 80);
    timeTicker->setTickCount(std::max(2, axisWidth / labelWidth));
}
