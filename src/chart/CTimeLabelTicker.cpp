#include "chart/CTimeLabelTicker.h"

#include <algorithm>
#include <cmath>

QString CTimeLabelTicker::labelFor(const QString& time)
{
    const qsizetype blank = time.indexOf(u' ');
    if (blank < 0)
        return time;
    return time.left(blank) + u'\n' + time.mid(blank + 1).trimmed();
}

double CTimeLabelTicker::getTickStep(const QCPRange& range)
{
    // Whole rows, and steps that are round times for the usual one record
    // a second (a minute, five, an hour), which read as plain counts on
    // any other sampling: between two rows there is no record whose time a
    // label could show.
    static constexpr double steps[] = {1,   2,    5,    10,   15,   30,    60,    120,   300,
                                       600, 900,  1800, 3600, 7200, 10800, 21600, 43200, 86400};
    const double wanted = range.size() / std::max(1, tickCount());
    for (double step : steps)
        if (step >= wanted)
            return step;
    return std::ceil(wanted / 86400) * 86400;
}

int CTimeLabelTicker::getSubTickCount(double tickStep)
{
    return tickStep >= 4 ? 3 : 0;
}

QString CTimeLabelTicker::getTickLabel(double tick, const QLocale&, QChar, int)
{
    const double position = std::round(tick);
    if (position < 0 || position >= double(times.size()))
        return QString();
    return labelFor(times[qsizetype(position)]);
}
