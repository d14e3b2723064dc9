// Time cells as the analyses read them: the clock the grid shows.
#include "alarms/RecordClock.h"

#include <gtest/gtest.h>

namespace {

TEST(RecordClock, TextTimesAreStrictCalendarTimes)
{
    const struct {
        const char* text;
        bool time;
    } cases[] = {
        {"2026-03-01 08:00:00", true},
        {"2026-03-01 08:00:00.123", true},
        {"2024-02-29 23:59:59", true},
        {"2026-3-1 8:0:0", true}, // what "%d-%d-%d %d:%d:%d" reads
        {"2026-02-29 00:00:00", false},
        {"2026-03-01 24:00:00", false},
        {"2026-03-01 08:60:00", false},
        {"2026-13-01 08:00:00", false},
        {"2026-03-01T08:00:00", false},
        {"2026-03-01 08:00", false},
        {"2026-03-01 08:00:00.", false},
        {"2026-03-01 08:00:00 ", false},
        {" 2026-03-01 08:00:00", false},
        {"12026-03-01 08:00:00", false},
        {"1767225600000", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecordClock::parseText(c.text).has_value(), c.time) << c.text;
}

TEST(RecordClock, SecondsAndTextGoBothWays)
{
    for (const char* text : {"1970-01-01 00:00:00", "2026-03-01 08:09:10", "2000-02-29 12:00:00", "1969-12-31 23:59:59",
                             "9999-12-31 23:59:59", "1600-03-01 00:00:00"}) {
        const std::optional<qint64> seconds = RecordClock::parseText(text);
        ASSERT_TRUE(seconds) << text;
        EXPECT_EQ(RecordClock::text(*seconds), QString::fromLatin1(text));
    }
    EXPECT_EQ(RecordClock::parseText("1970-01-02 00:00:01"), 86401);
}

TEST(RecordClock, MillisecondsArePlacedInLocalTime)
{
    // ctest pins TZ to Asia/Shanghai, UTC+8 all year.
    RecordClock clock(true);
    EXPECT_EQ(clock.fromUtc(0), 8 * 3600);
    EXPECT_EQ(RecordClock::text(*clock.fromUtc(1767225600)), "2026-01-01 08:00:00");
    // Cached offsets give what the C library gives, second after second.
    for (qint64 s = 1767225000; s < 1767227000; s += 7)
        EXPECT_EQ(*clock.fromUtc(s) - s, 8 * 3600);
}

} // namespace
