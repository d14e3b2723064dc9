#include "chart/CUnitTicker.h"

#include <cmath>

CUnitTicker::CUnitTicker(double unit, int maxTicks, const QCPAxis* axis) : valueAxis(axis)
{
    setTickStep(unit);
    // ssMultiples with the cap as the tick count: the step stays the unit
    // until range / unit passes the cap.
    setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
    setTickCount(maxTicks);
}

int CUnitTicker::labelEvery(double tickDistance, double spacing)
{
    if (!(tickDistance > 0) || tickDistance >= spacing)
        return 1;
    // 1, 2, 5, 10, 20, 50, …: labels then fall on round multiples of the
    // unit, as a reader counts along the axis.
    for (long long decade = 1; decade < (1LL << 40); decade *= 10) {
        for (long long factor : {1, 2, 5}) {
            const long long every = factor * decade;
            if (tickDistance * double(every) >= spacing)
                return int(std::min<long long>(every, 1 << 30));
        }
    }
    return 1 << 30;
}

void CUnitTicker::generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                           QVector<double>& ticks, QVector<double>* subTicks, QVector<QString>* tickLabels)
{
    QCPAxisTickerFixed::generate(range, locale, formatChar, precision, ticks, subTicks, tickLabels);
    if (!tickLabels || ticks.size() < 2 || !valueAxis || !valueAxis->axisRect())
        return;
    const double step = ticks[1] - ticks[0];
    const double length = valueAxis->orientation() == Qt::Vertical ? valueAxis->axisRect()->height()
                                                                    : valueAxis->axisRect()->width();
    if (!(step > 0) || range.size() <= 0 || length <= 0)
        return;
    const int every = labelEvery(length * step / range.size(), labelSpacing);
    if (every == 1)
        return;
    // Labelled are the ticks on multiples of `every` steps, counted from
    // zero, so the labels do not move as the range is panned.
    for (int i = 0; i < ticks.size() && i < tickLabels->size(); ++i) {
        const double index = std::round(ticks[i] / step);
        if (std::fmod(std::fabs(index), double(every)) != 0)
            (*tickLabels)[i].clear();
    }
}
