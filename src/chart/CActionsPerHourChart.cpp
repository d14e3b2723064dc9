/*
 * Draws per-hour action counts as one bar per hour. setCounts replaces the bars' data, fits the
 * value axis and the title, and replots; hourAt maps a widget pixel back to the hour of the bar
 * under it.
 */
#include "chart/CActionsPerHourChart.h"

#include "i18n/LangKeys.h"
#include "i18n/LangText.h"

#include <algorithm>
#include <cmath>

namespace {

QString analysisText(int key)
{
    return langText(langkeys::AlarmAnalysis, key);
}

} // namespace

CActionsPerHourChart::CActionsPerHourChart(QWidget* parent) : CChart(parent)
{
    bars = new QCPBars(xAxis, yAxis);
    bars->setPen(Qt::NoPen);
    bars->setBrush(QColor(0x35, 0x84, 0xe4));
    bars->setWidth(0.8);
    bars->setName(analysisText(langkeys::AlarmAnalysisKey::Actions));
    bars->addToLegend();
    QSharedPointer<QCPAxisTickerFixed> hours(new QCPAxisTickerFixed);
    hours->setTickStep(1);
    hours->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
    xAxis->setTicker(hours);
    xAxis->setLabel(analysisText(langkeys::AlarmAnalysisKey::HourHeader));
    yAxis->setLabel(analysisText(langkeys::AlarmAnalysisKey::Actions));
    // Bars 0.8 wide centred on hours 0 and 23 reach -0.4 and 23.4, so each end keeps a 0.2 margin.
    xAxis->setRange(-0.6, 23.6);
}

void CActionsPerHourChart::setCounts(const std::vector<qint64>& perHour, const QString& title)
{
    QVector<QCPBarsData> data;
    qint64 most = 0;
    for (size_t h = 0; h < perHour.size(); ++h) {
        data.push_back(QCPBarsData(double(h), double(perHour[h])));
        most = std::max(most, perHour[h]);
    }
    // Keys come in rising order, so the data is passed as already sorted.
    bars->data()->set(data, true);
    // Eight percent headroom (a peak of 50 gives 54), and at least 1 so an all-zero day still has
    // an axis.
    yAxis->setRange(0, std::max<double>(1, double(most) * 1.08));
    setTitle(title);
    fitToWidth();
    replot();
}

int CActionsPerHourChart::hourAt(const QPoint& position) const
{
    if (!axisRect()->rect().contains(position))
        return -1;
    // Rounds to the nearest bar centre: x = 3.4 gives hour 3, while 23.6 rounds to 24 and gives
    // -1.
    const int hour = int(std::lround(xAxis->pixelToCoord(position.x())));
    return hour >= 0 && hour < 24 ? hour : -1;
}
