/*
 * Writes a sample file whose Value1 holds excursions in awkward places, and computes the
 * excursions expected from it using plain SQL. writeExcursionFile edits the generated table and
 * then rebuilds it with Value1 REAL and Value2 TEXT. independentExcursions walks every row in
 * rowid order, classes each as above, below or neither, and folds consecutive records of one side
 * into runs. Both functions take the same millisecondTimes flag, which decides whether times are
 * read as text or as epoch milliseconds.
 */
#include "common/ExcursionFixture.h"

#include "common/TestFiles.h"
#include "store/SampleGenerator.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

void writeExcursionFile(const QString& path, bool millisecondTimes, int intervalMs)
{
    SampleOptions o;
    o.rows = 300;
    o.valueColumns = 2;
    o.numericTime = millisecondTimes;
    o.intervalMs = intervalMs;
    ASSERT_EQ(writeSampleFile(path, o), 0);
    // The rebuild comes last so that Value2 mirrors the final Value1 and rowid 61 stays absent,
    // since the new rowids come from RecordNo, the INTEGER PRIMARY KEY. REAL affinity stores
    // numbers as reals but leaves '', '92abc' and 'abc' as text.
    execSql(path, "UPDATE DataGrpData SET Value1 = 50;"
                  "UPDATE DataGrpData SET Value1 = 95 WHERE rowid BETWEEN 1 AND 3;"
                  "UPDATE DataGrpData SET Value1 = 85 WHERE rowid = 10;"
                  "UPDATE DataGrpData SET Value1 = 90 WHERE rowid BETWEEN 20 AND 25;"
                  "UPDATE DataGrpData SET Value1 = NULL WHERE rowid = 22;"
                  "UPDATE DataGrpData SET Value1 = 99 WHERE rowid = 29;"
                  "UPDATE DataGrpData SET Value1 = '' WHERE rowid = 30;"
                  "UPDATE DataGrpData SET Value1 = '92abc' WHERE rowid BETWEEN 31 AND 33;"
                  "UPDATE DataGrpData SET Value1 = 5 WHERE rowid BETWEEN 40 AND 45;"
                  "UPDATE DataGrpData SET Value1 = 'abc' WHERE rowid = 43;"
                  "UPDATE DataGrpData SET Value1 = 1.5 WHERE rowid = 44;"
                  "UPDATE DataGrpData SET Value1 = 95 WHERE rowid BETWEEN 50 AND 52;"
                  "UPDATE DataGrpData SET Value1 = 2 WHERE rowid = 53;"
                  "UPDATE DataGrpData SET Value1 = 95 WHERE rowid BETWEEN 60 AND 62;"
                  "DELETE FROM DataGrpData WHERE rowid = 61;"
                  "UPDATE DataGrpData SET Value1 = 85 WHERE rowid BETWEEN 100 AND 140;"
                  "UPDATE DataGrpData SET Value1 = 99.5 WHERE rowid IN (101, 120);"
                  "UPDATE DataGrpData SET Value1 = CAST(88 AS INTEGER) WHERE rowid = 150;"
                  "UPDATE DataGrpData SET Value1 = 99 WHERE rowid BETWEEN 298 AND 300;"
                  // Value2 holds the same values as text in a TEXT column.
                  "CREATE TABLE copy AS SELECT * FROM DataGrpData;"
                  "DROP TABLE DataGrpData;"
                  "CREATE TABLE DataGrpData(RecordNo INTEGER PRIMARY KEY, CollectTime " +
                      QString(millisecondTimes ? "INTEGER" : "TEXT") +
                      ", Value1 REAL, Value2 TEXT);"
                      "INSERT INTO DataGrpData SELECT RecordNo, CollectTime, Value1, CAST(Value1 AS TEXT) FROM copy;"
                      "DROP TABLE copy;");
}

QStringList independentExcursions(const QString& path, const ExcursionQuery& q, bool millisecondTimes)
{
    // Each row reads rowid|time|type|stored text|real value. CAST gives '92abc' as 92 and 'abc' as
    // 0, so those texts take part as numbers.
    const std::vector<QString> rows = queryRows(
        path, QStringLiteral("SELECT rowid, CollectTime, typeof(%1), %1, CAST(%1 AS REAL) FROM DataGrpData ORDER BY rowid")
                  .arg(q.column));
    const auto shown = [&](const QString& stored) {
        if (!millisecondTimes)
            return stored;
        return QDateTime::fromMSecsSinceEpoch(stored.toLongLong()).toString("yyyy-MM-dd hh:mm:ss.zzz");
    };
    const auto wallMs = [&](const QString& text) {
        // The same wall-clock fields are relabelled as UTC, so a duration is the difference of the
        // printed times: 08:00:00 to 08:00:02 gives 2000, whatever the local zone does.
        QDateTime t = QDateTime::fromString(text, text.size() > 19 ? "yyyy-MM-dd hh:mm:ss.zzz" : "yyyy-MM-dd hh:mm:ss");
        t.setTimeZone(QTimeZone::utc());
        return t.toMSecsSinceEpoch();
    };
    QStringList lines;
    struct {
        QString side, start, end, extremeText;
        double extreme = 0;
        qint64 records = 0;
    } run;
    // A run is kept when end minus start reaches minMilliseconds. One record lasts 0 ms and three
    // records a second apart last 2000 ms, printed as "2".
    const auto close = [&] {
        if (run.records == 0)
            return;
        const qint64 ms = wallMs(run.end) - wallMs(run.start);
        if (ms >= q.minMilliseconds)
            lines << QStringList{run.side, run.start, run.end, QString::number(ms / 1000.0), run.extremeText,
                                 QString::number(run.records)}
                         .join(u',');
        run.records = 0;
    };
    for (const QString& row : rows) {
        const QStringList cells = row.split(u'|');
        const QString time = shown(cells[1]);
        // A NULL or an empty text counts as no value and breaks a run.
        const bool hasValue = cells[2] != "null" && !(cells[2] == "text" && cells[3].isEmpty());
        const double value = cells[4].toDouble();
        QString side;
        // Above is tested first, so a value past both limits is classed above.
        if (hasValue && q.above && value > *q.above)
            side = "above";
        else if (hasValue && q.below && value < *q.below)
            side = "below";
        // Records outside from..to count as no excursion and cut a run at the edge. The to limit
        // compares only whole seconds, so 08:00:05.500 still falls within a to of 08:00:05.
        if ((!q.from.isEmpty() && time < q.from) || (!q.to.isEmpty() && time.left(19) > q.to))
            side.clear();
        if (side.isEmpty() || side != run.side)
            close();
        if (side.isEmpty())
            continue;
        if (run.records == 0) {
            run.side = side;
            run.start = time;
            run.extreme = value;
            run.extremeText = cells[3];
        } else if (side == "above" ? value > run.extreme : value < run.extreme) {
            run.extreme = value;
            run.extremeText = cells[3];
        }
        run.end = time;
        ++run.records;
    }
    // Emits a run still open at the last record, such as the one at rowids 298 to 300.
    close();
    return lines;
}
