#include "csv/SqliteNumberText.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

// SQLite's own text of a number, the reference the export must match.
class SqliteText
{
public:
    SqliteText()
    {
        sqlite3_open(":memory:", &db);
        sqlite3_prepare_v2(db, "select ?", -1, &statement, nullptr);
    }
    ~SqliteText()
    {
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }
    std::string real(double value)
    {
        sqlite3_bind_double(statement, 1, value);
        return step();
    }
    std::string integer(sqlite3_int64 value)
    {
        sqlite3_bind_int64(statement, 1, value);
        return step();
    }

private:
    std::string step()
    {
        sqlite3_step(statement);
        std::string text(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_reset(statement);
        return text;
    }
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
};

// Our text, or "?" when the formatter leaves the value to SQLite.
std::string ours(double value)
{
    char buffer[SqliteNumberText::bufferSize];
    char* end = SqliteNumberText::formatReal(value, buffer);
    return end ? std::string(buffer, end) : std::string("?");
}

// The text the export writes: ours, or SQLite's formatting for the values
// ours leaves to it.
std::string always(double value)
{
    char buffer[SqliteNumberText::bufferSize];
    return std::string(buffer, SqliteNumberText::realText(value, buffer));
}

// Many values compared with SQLite's text: the text the export writes must
// always be SQLite's, whether the formatter wrote it or left it to SQLite.
// The first few mismatches are reported.
class Sweep
{
public:
    int mismatches = 0;

    // False when the formatter left the value to SQLite.
    bool check(double value)
    {
        std::string text = ours(value);
        const bool formatted = text != "?";
        if (!formatted)
            text = always(value);
        if (text != sqlite.real(value) && ++mismatches <= 10)
            ADD_FAILURE() << "value " << std::hexfloat << value << ": ours " << text << ", SQLite's "
                          << sqlite.real(value);
        return formatted;
    }

private:
    SqliteText sqlite;
};

TEST(SqliteNumberText, RealTextIsSqlitesForTrickyValues)
{
    const double denormal = std::numeric_limits<double>::denorm_min();
    const struct {
        double value;
        const char* expected; // nullptr: whatever SQLite says, or left to it
    } cases[] = {
        {0.1, "0.1"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {5.0, "5.0"},
        {-5.0, "-5.0"},
        {-0.0, "0.0"},
        {0.0, "0.0"},
        {23.5, "23.5"},
        {1e14, "100000000000000.0"},
        {1e15, "1.0e+15"},
        {1e16, "1.0e+16"},
        {123456789012345678.0, "1.23456789012346e+17"},
        {1e-4, "0.0001"},
        {1e-5, "1.0e-05"},
        {1.5e-7, "1.5e-07"},
        {-1.25e-300, "-1.25e-300"},
        {999999999999999.4, "999999999999999.0"},
        {9999999999999999.0, "1.0e+16"},
        {0.000123456789012345678, "0.000123456789012346"},
        {denormal, nullptr},
        {2.2250738585072014e-308, nullptr},
        {DBL_MAX, nullptr},
        {-DBL_MAX, nullptr},
        {1e99, nullptr},
        {1e100, nullptr},
        {0.1 + 0.2, nullptr},
        {1.0000000000000049, nullptr},
        {1.0000000000000051, nullptr},
        {12345678.9012345, nullptr},
        // Rounding that carries into a new leading digit.
        {0.9999999999999999, "1.0"},
        {99999.99999999999, "100000.0"},
        {0.000099999999999999995, "0.0001"},
        {-999999999999999.9, "-1.0e+15"},
        // Around the places the decimal shortcut tries, and past them.
        {0.001, "0.001"},
        {1e-11, "1.0e-11"},
        {1.5e-12, "1.5e-12"},
        {1234567.125, "1234567.125"},
        {123456789012345.6, "123456789012346.0"},
        {1e22, "1.0e+22"},
        {1e23, "1.0e+23"},
    };
    SqliteText sqlite;
    for (const auto& c : cases) {
        const std::string reference = sqlite.real(c.value);
        if (c.expected) {
            EXPECT_EQ(reference, c.expected) << "SQLite's own text of " << c.value;
        }
        const std::string text = ours(c.value);
        if (text != "?") {
            EXPECT_EQ(text, reference) << "value " << c.value;
        }
        EXPECT_EQ(always(c.value), reference) << "value " << c.value;
    }
    // Neither infinity is a value SQLite stores as NULL.
    SqliteText infinities;
    for (const double value : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
        EXPECT_EQ(always(value), infinities.real(value));
    // Values a panel records must never need SQLite's help.
    for (const double value : {0.1, 23.5, -5.0, 101.25, 1e-5, 1e15, 12345678.9012345})
        EXPECT_NE(ours(value), "?") << value;
}

// A million doubles: half of them any bit pattern, half of them values of
// the sizes process data has, with every digit random.
TEST(SqliteNumberText, RealTextIsSqlitesForAMillionRandomValues)
{
    Sweep sweep;
    std::mt19937_64 random(20261212);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-12, 12);
    int leftToSqlite = 0;
    const int total = 1000000;
    for (int i = 0; i < total; ++i) {
        double value;
        if (i % 2 == 0) {
            const std::uint64_t bits = random();
            std::memcpy(&value, &bits, sizeof value);
            if (!std::isfinite(value))
                continue;
        } else {
            value = mantissa(random) * std::pow(10.0, exponent(random));
        }
        if (!sweep.check(value))
            leftToSqlite += i % 2;
    }
    EXPECT_EQ(sweep.mismatches, 0);
    // Of values of process-data sizes, a few per cent at most are left to
    // SQLite. (Most bit patterns are beyond 1e100, which always are.)
    EXPECT_LT(leftToSqlite, total / 2 / 50);
}

// What panels record: decimals of up to 15 digits with a few places, which
// the formatter must always render itself, and values a hair either side
// of halfway between two 15-digit numbers, which it may leave to SQLite
// but must never get wrong.
TEST(SqliteNumberText, RealTextIsSqlitesForDecimalsAndNearHalfway)
{
    Sweep sweep;
    std::mt19937_64 random(7);
    std::uniform_int_distribution<int> digitCount(1, 15);
    std::uniform_int_distribution<int> places(0, 11);
    std::uniform_int_distribution<int> nudge(-3, 3);
    int leftToSqlite = 0;
    for (int i = 0; i < 200000; ++i) {
        // r / 10^k with r of up to 15 digits: never left to SQLite.
        std::string digits(size_t(digitCount(random)), '0');
        for (char& d : digits)
            d = char('0' + random() % 10);
        const int k = places(random);
        const double decimal = std::stod(digits) / std::pow(10.0, k) * (i % 2 ? -1 : 1);
        if (decimal != 0 && std::fabs(decimal) >= 1e-300 && !sweep.check(decimal))
            ++leftToSqlite;
        // A 16-digit decimal ending in 5 (halfway at 15 digits), nudged by
        // up to three ulps either way.
        std::string half = "0." + std::to_string(random() % 900000000000000 + 100000000000000) + "5e"
            + std::to_string(int(random() % 40) - 20);
        double value = std::stod(half);
        for (int n = nudge(random); n != 0; n += n > 0 ? -1 : 1)
            value = std::nextafter(value, n > 0 ? 2 * value : 0.0);
        sweep.check(value);
    }
    EXPECT_EQ(sweep.mismatches, 0);
    EXPECT_EQ(leftToSqlite, 0);
}

// Panels that log 32-bit floats leave SQLite doubles with 24 significant
// bits (54.33 as 54.3300018310547): a million of them, of every size a
// process value has and at every place of the 15-digit grid, the sample
// generator's among them.
TEST(SqliteNumberText, RealTextIsSqlitesForAMillionWidenedFloats)
{
    Sweep sweep;
    std::mt19937 random(32);
    std::uniform_int_distribution<std::uint32_t> mantissa(0, (1u << 23) - 1);
    std::uniform_int_distribution<std::uint32_t> exponent(127 - 30, 127 + 52); // 1e-9 to 1e16
    int leftToSqlite = 0;
    const int total = 1000000;
    for (int i = 0; i < total; ++i) {
        float single;
        if (i % 4 == 0) {
            // Two-decimal readings as a panel rounds them, then stores as float.
            single = float(double(int(random() % 2000000) - 1000000) / 100.0);
        } else {
            const std::uint32_t bits = (random() % 2) << 31 | exponent(random) << 23 | mantissa(random);
            std::memcpy(&single, &bits, sizeof single);
        }
        if (!sweep.check(double(single)))
            ++leftToSqlite;
    }
    EXPECT_EQ(sweep.mismatches, 0);
    // A widened float whose exact decimal has 16 digits (the last one a 5:
    // every binary fraction ends in 5) lies exactly halfway, where only
    // SQLite knows which way its rounding goes; about one in twenty here.
    EXPECT_LT(leftToSqlite, total / 10);
}

TEST(SqliteNumberText, IntegerTextIsSqlites)
{
    SqliteText sqlite;
    for (const sqlite3_int64 value : {sqlite3_int64(0), sqlite3_int64(-1), sqlite3_int64(42),
                                      std::numeric_limits<sqlite3_int64>::min(),
                                      std::numeric_limits<sqlite3_int64>::max()}) {
        char buffer[SqliteNumberText::bufferSize];
        char* end = SqliteNumberText::formatInteger(value, buffer);
        EXPECT_EQ(std::string(buffer, end), sqlite.integer(value));
    }
}

} // namespace
