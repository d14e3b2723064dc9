/*
 * Builds small alarm files whose every figure is known in advance, and runs the alarm analysis on
 * them. writeAlarmFile has the generator lay down empty alarm tables, then inserts one AlarmTable
 * row per fixture alarm, plus a side-table row for each acknowledgement, in a single transaction.
 * analyseAlarms opens the file read-only, takes an AlarmSource from the store, closes the file,
 * and only then runs CAlarmAnalysis over the range. alarmFigures requires the run to succeed.
 */
#include "AlarmFixture.h"

#include "common/TestFiles.h"
#include "store/CDataOperator.h"
#include "store/SampleGenerator.h"

#include <gtest/gtest.h>

namespace {

// Time text becomes an integer millisecond literal only in a millisecond file and only when it
// parses as a record time; for example "2026-01-01 08:00:00.5" is the whole second in milliseconds
// plus 500. Anything else is quoted as it stands, giving a damaged cell.
QString cellLiteral(const char* text, bool milliseconds)
{
    if (!text)
        return QStringLiteral("NULL");
    const QString time = QString::fromUtf8(text);
    if (milliseconds && RecordClock::parseText(text)) {
        const qsizetype dot = time.indexOf(u'.');
        const QString whole = CDataOperator::timeTextToMs(time.left(dot < 0 ? time.size() : dot));
        // The fraction is padded with zeros and cut to three digits, so ".5" adds 500 and ".1234"
        // adds 123.
        const qint64 ms = whole.toLongLong() + (dot < 0 ? 0 : time.mid(dot + 1).leftJustified(3, u'0').left(3).toInt());
        return QString::number(ms);
    }
    return quoteLiteral(time);
}

} // namespace

void writeAlarmFile(const QString& path, const std::vector<FixtureAlarm>& alarms, bool milliseconds)
{
    SampleOptions o;
    o.kind = SampleOptions::Alarms;
    o.rows = 0;
    // ASSERT_EQ leaves the function at once if the generator fails, so no inserts run on a missing
    // file.
    ASSERT_EQ(writeSampleFile(path, o), 0);
    QString sql = QStringLiteral("BEGIN;");
    for (size_t i = 0; i < alarms.size(); ++i) {
        const FixtureAlarm& a = alarms[i];
        // Keys start at 1 in vector order, and the side-table row reuses the key to tie an
        // acknowledgement to its alarm.
        const qint64 key = qint64(i) + 1;
        sql += QStringLiteral("INSERT INTO AlarmTable VALUES(%1, 0, %2, %3, 0, %4, 0);")
                   .arg(key)
                   .arg(cellLiteral(a.raise, milliseconds), quoteLiteral(QString::fromUtf8(a.id)),
                        cellLiteral(a.recover, milliseconds));
        if (a.acknowledge)
            sql += QStringLiteral("INSERT INTO AlarmTableSideTable VALUES(%1, %2, 'operator');")
                       .arg(key)
                       .arg(cellLiteral(a.acknowledge, milliseconds));
    }
    execSql(path, sql + QStringLiteral("COMMIT;"));
}

Result analyseAlarms(const QString& path, AlarmFigures& figures, const ClockRange& range,
                     const std::function<bool(qint64)>& progress)
{
    CDataOperator store;
    store.readOnly = true;
    store.setRowsPerPage(1000);
    DataFileKind kind = UnknownFile;
    // EXPECT rather than ASSERT, so a failed open is reported and the analysis still runs.
    EXPECT_EQ(store.openDataFile(path, kind), CDataOperator::Opened) << path.toStdString();
    EXPECT_EQ(kind, AlarmData);
    const AlarmSource source = PassSource::of(store);
    store.closeDataFile();
    CAlarmAnalysis analysis(source, range);
    const Result result = analysis.run(progress);
    figures = analysis.takeFigures();
    return result;
}

AlarmFigures alarmFigures(const QString& path, const ClockRange& range)
{
    AlarmFigures figures;
    const Result result = analyseAlarms(path, figures, range);
    EXPECT_TRUE(result.ok()) << result.cause.toStdString();
    return figures;
}

qint64 clockSeconds(const char* text)
{
    const std::optional<qint64> seconds = RecordClock::parseText(text);
    EXPECT_TRUE(seconds.has_value()) << text;
    return seconds.value_or(0);
}
