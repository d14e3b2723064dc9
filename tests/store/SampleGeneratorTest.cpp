/*
 * Writes sample files of three value kinds with writeSampleFile and reads every Value1 to Value3
 * cell back through SQLite. It then checks that each kind's values are, almost without exception,
 * two-place decimals, values a float holds exactly, or neither, all lying between 10 and 90.
 */
#include "common/TestFiles.h"
#include "store/SampleGenerator.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>

namespace {

// Returns the three value cells of each row in table order. A cell not stored as REAL fails the
// test, but its double is still kept. An open or prepare that fails yields an empty vector, which
// the 600 check below then rejects.
std::vector<double> storedValues(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    std::vector<double> values;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, "SELECT Value1, Value2, Value3 FROM DataGrpData", -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(sqlite3_column_type(statement, i), SQLITE_FLOAT);
                values.push_back(sqlite3_column_double(statement, i));
            }
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return values;
}

} // namespace

// The benchmarks measure the export on each kind of value a panel stores;
// each kind must be what its name says, and not the others.
TEST(SampleGenerator, ValuesOfEachKind)
{
    // Rounding to hundredths leaves a two-place value unchanged, for example 50.25 * 100 = 5025,
    // divided by 100 gives 50.25 again; widenedFloat holds when narrowing to float and back loses
    // nothing.
    const auto twoPlaces = [](double v) { return std::round(v * 100) / 100 == v; };
    const auto widenedFloat = [](double v) { return double(float(v)) == v; };
    const struct {
        SampleOptions::Values values;
        bool decimals;
        bool floats;
    } cases[] = {
        {SampleOptions::Values::Decimal, true, false},
        {SampleOptions::Values::Float32, false, true},
        {SampleOptions::Values::Full, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.values));
        TempFolder folder;
        SampleOptions options;
        options.rows = 200;
        options.valueColumns = 3;
        options.values = c.values;
        ASSERT_EQ(writeSampleFile(folder.path(QStringLiteral("s.db")), options), 0);
        const std::vector<double> values = storedValues(folder.path(QStringLiteral("s.db")));
        ASSERT_EQ(values.size(), 600u);
        // A few values of one kind are also of another (50.5 is all three).
        const auto count = [&values](const auto& is) { return std::count_if(values.begin(), values.end(), is); };
        // With 600 values, more than 590 must match the expected kind, while at most 590 may match
        // the other one, so up to ten chance overlaps are tolerated.
        EXPECT_EQ(count(twoPlaces) > 590, c.decimals);
        EXPECT_EQ(count(widenedFloat) > 590, c.floats);
        for (const double v : values)
            EXPECT_TRUE(v >= 10 && v <= 90) << v;
    }
}
