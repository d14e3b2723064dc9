// `vantrel-cli alarms` and `oplog-summary`: the figures against SQLite's own
// computation of the definitions on a generated file, the three formats,
// and the exit codes.
#include "common/TestFiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// A time column as seconds of the clock the grid shows, computed by
// SQLite: text read as it stands, milliseconds placed in local time.
QString clockSql(const QString& column, bool milliseconds)
{
    // Millisecond cells are divided down to Unix seconds and shifted into local time.
    // strftime('%s') then reads that local time back as if it were UTC, giving wall-clock seconds;
    // in a zone eight hours ahead, 0 ms gives 28800. Text cells are read as written.
    return milliseconds
        ? QStringLiteral("CAST(strftime('%s', CAST(%1 AS INTEGER) / 1000, 'unixepoch', 'localtime') AS INTEGER)").arg(column)
        : QStringLiteral("CAST(strftime('%s', %1) AS INTEGER)").arg(column);
}

// The definitions in SQL, on every alarm of the file (the generator writes
// no damaged cells).
QJsonObject figuresBySql(const QString& path, bool milliseconds)
{
    // Shared CTEs: a holds each alarm's key, raise seconds, id as text and recover seconds (NULL
    // when the cell is NULL or empty). s holds the acknowledgement seconds per key.
    const QString with =
        QStringLiteral("WITH a AS (SELECT AlarmNo AS k, %1 AS t, CAST(AlarmID AS TEXT) AS id, "
                       "CASE WHEN RecoverTime IS NULL OR RecoverTime = '' THEN NULL ELSE %2 END AS r "
                       "FROM AlarmTable), s AS (SELECT AlarmNo AS k, %3 AS at FROM AlarmTableSideTable) ")
            .arg(clockSql(QStringLiteral("TriggerTime"), milliseconds), clockSql(QStringLiteral("RecoverTime"), milliseconds),
                 clockSql(QStringLiteral("ConfirmTime"), milliseconds));
    // Returns the first result row, or an empty string when there is none. A row with several
    // columns comes back joined by '|', which is why the callers split on it.
    const auto one = [&](const QString& select) {
        const std::vector<QString> rows = queryRows(path, with + select);
        return rows.empty() ? QString() : rows.front();
    };
    QJsonObject f;
    const qint64 total = one(QStringLiteral("SELECT count(*) FROM a")).toLongLong();
    // Counts the 10-minute intervals from the earliest raise's interval to the latest raise's,
    // both included. Raises at 1190 and 1810 fall in intervals 1 and 3, which gives 3.
    const qint64 intervals = one(QStringLiteral("SELECT max(t) / 600 - min(t) / 600 + 1 FROM a")).toLongLong();
    // Only intervals that hold raises appear in the grouping. They give the busiest count and the
    // number of floods (more than ten raises), while empty intervals still count in the
    // denominators.
    const QStringList perInterval =
        one(QStringLiteral("SELECT max(c), sum(c > 10) FROM (SELECT count(*) AS c FROM a GROUP BY t / 600)")).split(u'|');
    f[QStringLiteral("total")] = total;
    f[QStringLiteral("intervals")] = intervals;
    // The average is taken over every interval in the span, including empty ones.
    f[QStringLiteral("per10min_average")] = double(total) / double(intervals);
    f[QStringLiteral("per10min_max")] = perInterval[0].toLongLong();
    f[QStringLiteral("flood_percent")] = 100.0 * double(perInterval[1].toLongLong()) / double(intervals);
    QJsonArray top10;
    qint64 topRaises = 0;
    // Equal counts are ordered by id, so the ten kept are deterministic.
    for (const QString& row :
         queryRows(path, with + QStringLiteral("SELECT id, count(*) AS c FROM a GROUP BY id ORDER BY c DESC, id LIMIT 10"))) {
        const QStringList cells = row.split(u'|');
        top10.append(QJsonArray{cells[0], cells[1].toLongLong()});
        topRaises += cells[1].toLongLong();
    }
    f[QStringLiteral("top10")] = top10;
    f[QStringLiteral("top10_percent")] = 100.0 * double(topRaises) / double(total);
    QJsonArray chattering;
    // An id chatters when a raise comes within 60 seconds of its raise two before, i.e. three
    // raises in a minute. lag gives NULL for an id's first two raises, so those rows never match.
    for (const QString& id : queryRows(path, with + QStringLiteral("SELECT DISTINCT id FROM (SELECT id, t - lag(t, 2) "
                                                                     "OVER (PARTITION BY id ORDER BY t) AS d FROM a) "
                                                                     "WHERE d <= 60 ORDER BY id")))
        chattering.append(id);
    f[QStringLiteral("chattering_ids")] = chattering;
    // Standing alarms were recovered more than a day after they were raised. An alarm that was
    // never recovered counts when it was raised more than a day before the file's latest raise.
    f[QStringLiteral("standing")] =
        one(QStringLiteral("SELECT count(*) FROM a, (SELECT max(t) AS latest FROM a) WHERE (r IS NOT NULL AND r - t > "
                           "86400) OR (r IS NULL AND latest - t > 86400)"))
            .toLongLong();
    // Appended to the WITH clause. The join keeps only acknowledged alarms, and the rank
    // ceil(p*n/100) picks a nearest-rank percentile: with n = 5, the median is the 3rd delay and
    // p90 the 5th.
    const QStringList ack =
        one(QStringLiteral(", d AS (SELECT s.at - a.t AS d FROM a JOIN s ON s.k = a.k), ranked AS (SELECT d, "
                           "row_number() OVER (ORDER BY d) AS rn, count(*) OVER () AS n FROM d) "
                           "SELECT (SELECT d FROM ranked WHERE rn = (50 * n + 99) / 100), "
                           "(SELECT d FROM ranked WHERE rn = (90 * n + 99) / 100)"))
            .split(u'|');
    f[QStringLiteral("ack_median_s")] = ack[0].toLongLong();
    f[QStringLiteral("ack_p90_s")] = ack[1].toLongLong();
    return f;
}

// The order also fixes the CSV line order checked below.
const QStringList kFigureKeys{"total",         "intervals",      "per10min_average", "per10min_max",
                              "flood_percent", "top10",          "top10_percent",    "chattering_ids",
                              "standing",      "ack_median_s",   "ack_p90_s"};

// Appends --format json, expects exit 0 and valid JSON, and returns the top-level object.
QJsonObject alarmsJson(const QStringList& args)
{
    const CliResult r = runCli(QStringList{"alarms"} + args + QStringList{"--format", "json"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(r.out.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
    return document.object();
}

TEST(AlarmsCommand, FiguresAgreeWithSqlOnAGeneratedFile)
{
    // Both time storages are run, so both of clockSql's conversions are checked against the
    // analysis.
    for (const bool milliseconds : {false, true}) {
        SCOPED_TRACE(milliseconds ? "millisecond times" : "text times");
        TempFolder t;
        const QString path = t.path(QStringLiteral("plant.db"));
        // The --realistic file with 120 ids is what gives floods, chattering and standing alarms
        // to compare.
        QStringList sample{"sample", "alarms", path, "--rows", "30000", "--realistic", "--ids", "120"};
        if (milliseconds)
            sample << "--numeric-time";
        ASSERT_EQ(runCli(sample).exitCode, 0);
        const QJsonObject ours = alarmsJson({path});
        const QJsonObject expected = figuresBySql(path, milliseconds);
        // Each figure is compared as a JSON value, and a mismatch prints both values side by side.
        for (const QString& key : kFigureKeys)
            EXPECT_EQ(ours.value(key), expected.value(key)) << key.toStdString() << ": "
                                                            << QJsonDocument(QJsonObject{{"ours", ours.value(key)},
                                                                                         {"sql", expected.value(key)}})
                                                                   .toJson(QJsonDocument::Compact)
                                                                   .toStdString();
        // The generated plant has what each figure looks for.
        EXPECT_GT(ours.value("per10min_max").toInteger(), 10);
        EXPECT_FALSE(ours.value("chattering_ids").toArray().isEmpty());
        EXPECT_GT(ours.value("standing").toInteger(), 0);
        // The file's time storage is reported under its own key.
        EXPECT_EQ(ours.value("time_storage").toString(), milliseconds ? "milliseconds" : "text");
    }
}

TEST(AlarmsCommand, FormatsCarryTheFigures)
{
    TempFolder t;
    const QString path = t.path(QStringLiteral("plant.db"));
    ASSERT_EQ(runCli({"sample", "alarms", path, "--rows", "3000", "--realistic"}).exitCode, 0);

    const QJsonObject json = alarmsJson({path});
    for (const QString& key : kFigureKeys)
        EXPECT_TRUE(json.contains(key)) << key.toStdString();
    // Each top10 entry is an [id, count] pair, not a bare id.
    EXPECT_TRUE(json.value("top10").toArray().first().isArray());
    EXPECT_TRUE(json.value("skipped_time_cells").isObject());

    // CSV: one line per figure, the figure's name first, in the order of
    // the definitions.
    const CliResult csv = runCli({"alarms", path, "--format", "csv"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err.toStdString();
    QStringList names;
    // The text before the first comma is the figure's name.
    for (const QString& line : csv.out.split(u'\n', Qt::SkipEmptyParts))
        names << line.section(u',', 0, 0);
    EXPECT_EQ(names, kFigureKeys + QStringList{"skipped_time_cells"});
    // mid(1) drops the leading newline, so the check is that a line "total,N" appears somewhere in
    // the CSV.
    EXPECT_TRUE(csv.out.contains(QStringLiteral("\ntotal,%1\n").arg(json.value("total").toInteger()).mid(1)));

    // Without acknowledgements the two times are null; a damaged raise
    // time is counted under its own key.
    const QString bare = t.path(QStringLiteral("bare.db"));
    ASSERT_EQ(runCli({"sample", "alarms", bare, "--rows", "20"}).exitCode, 0);
    // Removes every acknowledgement and damages the raise time of key 3.
    execSql(bare, QStringLiteral("DROP TABLE AlarmTableSideTable; UPDATE AlarmTable SET TriggerTime = 'x' WHERE AlarmNo = 3;"));
    const QJsonObject unacknowledged = alarmsJson({bare});
    EXPECT_TRUE(unacknowledged.value("ack_median_s").isNull());
    EXPECT_TRUE(unacknowledged.value("ack_p90_s").isNull());
    // 20 generated alarms minus the one with a damaged raise time.
    EXPECT_EQ(unacknowledged.value("total").toInteger(), 19);
    EXPECT_EQ(unacknowledged.value("skipped_time_cells").toObject().value("raise_damaged").toInteger(), 1);

    // Text: the figures beside the guide's, with the alarm texts.
    const CliResult text = runCli({"alarms", path, "--alarm-language", "1"});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.contains("ISA-18.2 recommends")) << text.out.toStdString();
    EXPECT_TRUE(text.out.contains("Tank 1 level high")) << text.out.toStdString();
    EXPECT_TRUE(text.out.contains("beyond")) << text.out.toStdString();
}

TEST(AlarmsCommand, RangeAndFailures)
{
    TempFolder t;
    const QString alarms = t.path(QStringLiteral("alarms.db"));
    const QString samples = t.path(QStringLiteral("samples.db"));
    const QString log = t.path(QStringLiteral("log.db"));
    ASSERT_EQ(runCli({"sample", "alarms", alarms, "--rows", "100"}).exitCode, 0);
    ASSERT_EQ(runCli({"sample", "samples", samples, "--rows", "10"}).exitCode, 0);
    ASSERT_EQ(runCli({"sample", "oplog", log, "--rows", "10"}).exitCode, 0);

    // The generator's alarms are a second apart from 08:00:00.
    const QJsonObject ranged = alarmsJson({alarms, "--from", "2026-01-01 08:00:10", "--to", "2026-01-01 08:00:19"});
    EXPECT_EQ(ranged.value("total").toInteger(), 10);
    EXPECT_EQ(ranged.value("outside_range").toInteger(), 90);

    // Exit 1 means the file or its data could not give figures, and exit 2 means a usage error. In
    // both cases the message goes to stderr and stdout stays empty.
    const struct {
        QStringList args;
        int exitCode;
        const char* errorPart;
    } cases[] = {
        {{"alarms", samples}, 1, "holds no alarm records"},
        {{"alarms", t.path("missing.db")}, 1, "no such file"},
        {{"alarms", alarms, "--from", "2027-01-01 00:00:00"}, 1, "no alarm was raised in the range"},
        {{"alarms", alarms, "--format", "xml"}, 2, "--format"},
        {{"alarms", alarms, "--from", "yesterday"}, 2, "--from takes a time"},
        {{"alarms", alarms, "--from", "2026-01-02 00:00:00", "--to", "2026-01-01 00:00:00"}, 2, "--from lies after --to"},
        {{"alarms", alarms, "--alarm-language", "8"}, 2, "--alarm-language"},
        {{"alarms", alarms, "--colour"}, 2, "unknown option"},
        {{"alarms"}, 2, "usage"},
        {{"oplog-summary", alarms}, 1, "is no operation log"},
        {{"oplog-summary", log, "--format", "pdf"}, 2, "--format"},
    };
    for (const auto& c : cases) {
        const CliResult r = runCli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.errorPart))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

// The damaged fixtures: a summary either never reads the damaged cell
// (the alarm fixture's is in a column the figures do not use) or says the
// file is damaged; it never crashes or claims figures it could not read.
TEST(AlarmsCommand, DamagedFilesFailCleanly)
{
    // The fixture folder's path is fixed at build time by VANTREL_SOURCE_DIR.
    const QDir fixtures(QStringLiteral(VANTREL_SOURCE_DIR "/tests/data/damaged"));
    for (const QString& name : fixtures.entryList({"*.db"}, QDir::Files)) {
        for (const char* command : {"alarms", "oplog-summary"}) {
            const CliResult r = runCli({command, fixtures.filePath(name)});
            EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1) << command << " " << name.toStdString();
            // The "damaged" message is required only for a fixture whose name begins with the
            // command's first five letters ("alarm" or "oplog"), the one aimed at that command.
            if (r.exitCode == 1 && name.startsWith(QString::fromLatin1(command).left(5))) {
                EXPECT_TRUE(r.err.contains("damaged")) << r.err.toStdString();
            }
        }
    }
}

TEST(OplogSummaryCommand, ActionsPerUserOperationAndHour)
{
    TempFolder t;
    const QString log = t.path(QStringLiteral("log.db"));
    // One action a second from 08:00:00 local time: 3700 seconds reach
    // into 09:01:39. Every third is admin's; the four operations take turns.
    ASSERT_EQ(runCli({"sample", "oplog", log, "--rows", "3700"}).exitCode, 0);
    const CliResult r = runCli({"oplog-summary", log, "--format", "json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(o.value("total").toInteger(), 3700);
    EXPECT_EQ(o.value("users").toArray(), QJsonArray({QJsonArray{"operator", 2466}, QJsonArray{"admin", 1234}}));
    EXPECT_EQ(o.value("operations").toArray().size(), 4);
    EXPECT_EQ(o.value("operations").toArray().first().toArray().at(1).toInteger(), 925);
    EXPECT_EQ(o.value("user_operations").toArray().size(), 8);
    const QJsonArray hours = o.value("per_hour").toArray();
    ASSERT_EQ(hours.size(), 24);
    EXPECT_EQ(hours.at(8).toInteger(), 3600);
    EXPECT_EQ(hours.at(9).toInteger(), 100);
    EXPECT_EQ(o.value("user_column").toString(), "UserName");

    // Starting at 09:00:00 leaves only the last 100 actions, all in hour 9.
    const CliResult ranged = runCli({"oplog-summary", log, "--from", "2026-01-01 09:00:00", "--format", "csv"});
    ASSERT_EQ(ranged.exitCode, 0) << ranged.err.toStdString();
    EXPECT_TRUE(ranged.out.startsWith("total,100\n")) << ranged.out.toStdString();
    EXPECT_TRUE(ranged.out.contains("\nhour,9,100\n")) << ranged.out.toStdString();

    const CliResult text = runCli({"oplog-summary", log});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.contains("Per hour of the day")) << text.out.toStdString();
}

} // namespace
