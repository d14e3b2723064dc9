#include "curves/CTimeLabelTicker.h"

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
    // A readable step of whole rows: between two rows there is no record
    // whose time a label could show.
    const double step = QCPAxisTicker::getTickStep(range);
    return std::max(1.0, std::round(step));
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
