/*
 * Rounds clock seconds down to the start of their 10-minute interval, and compares six alarm
 * figures with fixed guide limits, each within when the measured value is at most its limit.
 */
#include "alarms/AlarmFigures.h"

namespace {

constexpr qint64 intervalSeconds = 600;

} // namespace

qint64 AlarmFigures::intervalStart(qint64 seconds)
{
    // Rounded down, also before 1970: -1 s lies in the interval at -600.
    const qint64 q = seconds / intervalSeconds;
    // Division truncates toward zero, so a negative remainder steps q down by one: -601 gives q
    // -1, then -2, so the start is -1200.
    return (seconds % intervalSeconds < 0 ? q - 1 : q) * intervalSeconds;
}

std::vector<AlarmGuideCheck> checkAlarmGuides(const AlarmFigures& f)
{
    const auto check = [](AlarmGuide guide, double measured, double limit) {
        return AlarmGuideCheck{guide, measured, limit, measured <= limit};
    };
    return {
        check(AlarmGuide::Per10minAverage, f.per10minAverage, 2.0),
        check(AlarmGuide::Per10minMax, double(f.per10minMax), 10.0),
        check(AlarmGuide::FloodPercent, f.floodPercent, 1.0),
        check(AlarmGuide::Top10Percent, f.top10Percent, 5.0),
        check(AlarmGuide::Chattering, double(f.chatteringIds.size()), 0.0),
        check(AlarmGuide::Standing, double(f.standing), 4.0),
    };
}
