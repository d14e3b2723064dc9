/*
 * Runs the two command-line reports over a data file: an alarm analysis checked against ISA-18.2
 * guide figures, and an operation log summary of actions per user, operation and hour. Each
 * command takes its options out of the argument list and opens the file for its shape only. It
 * keeps a PassSource describing the file, closes the store, and runs an analysis pass over that
 * source with a progress line and Ctrl+C checks. The figures go to standard output as text, CSV or
 * JSON. The exit code reports a usage error, a failed or cancelled pass, or whether the output was
 * finished.
 */
#include "cli/AlarmsCommand.h"

#include "alarms/CAlarmAnalysis.h"
#include "alarms/COperationLogSummary.h"
#include "cli/CliSupport.h"
#include "store/CDataOperator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <map>
#include <span>

namespace {

// Turns seconds into days, both for the span of raises and for the duration texts.
constexpr qint64 secondsPerDay = 86400;
// Entries of a list the text report shows.
constexpr size_t textListLength = 20;

// Runs a pass with a progress line, Ctrl+C cancelling it. The result's
// file is the one the user named.
template <typename Pass>
Result runWithProgress(Pass& pass, qint64 expected)
{
    // The guard lives for the whole pass so that Ctrl+C sets the flag the callback polls. The
    // callback's false return is how an interrupt reaches the pass.
    cli::InterruptGuard guard;
    cli::Progress progress(QStringLiteral("reading"));
    return pass.run([&](qint64 done) {
        progress.update(done, expected);
        return !cli::InterruptGuard::interrupted();
    });
}

// A cancelled pass is reported as "cancelled" instead of its cause. cli::fail's return value
// becomes the command's exit code.
int reportFailure(const QString& file, const Result& result)
{
    return cli::fail(file, result.cancelled() ? QStringLiteral("cancelled") : result.cause);
}

// Takes the time range first and then --format out of args, leaving the other words for the
// caller. On a bad value it stores the usage exit code in usageExit and returns false, and the
// caller then returns that code.
bool parseCommon(QStringList& args, const char* command, ClockRange* range, cli::ReportFormat* format, int* usageExit)
{
    QString problem;
    if (!cli::takeTimeRange(args, range, &problem)) {
        *usageExit = cli::usage(QStringLiteral("%1: %2").arg(QLatin1String(command), problem));
        return false;
    }
    if (!cli::takeReportFormat(args, format)) {
        *usageExit = cli::usage(QStringLiteral("%1: --format takes text, csv or json").arg(QLatin1String(command)));
        return false;
    }
    return true;
}

// Called after every known option has been removed, so any word still starting with -- is unknown.
// Only the first one is reported.
bool unknownOption(const QStringList& args, const char* command, int* usageExit)
{
    for (const QString& word : args) {
        if (word.startsWith(QLatin1String("--"))) {
            *usageExit = cli::usage(QStringLiteral("%1: unknown option %2").arg(QLatin1String(command), word));
            return true;
        }
    }
    return false;
}

// Opens a file of `wanted` kind for a pass over its table: its shape only,
// for the pass counts what it reads. Ok, or Failed after a line saying why.
int openForPass(CDataOperator& store, const QString& file, DataFileKind wanted, PassSource* source)
{
    store.shapeOnly = true;
    DataFileKind kind = UnknownFile;
    // A nonzero code from opening is passed back unchanged, because the opener has already written
    // its message.
    if (const int rc = cli::openForReading(store, file, 1000, &kind))
        return rc;
    // The alarm case is tested first, so a run that wanted alarms says what it needs. A run that
    // wanted an operation log instead names the kind it found.
    if (kind != wanted && wanted == AlarmData)
        return cli::fail(file, QStringLiteral("holds no alarm records (AlarmTable); the alarm analysis needs them"));
    if (kind != wanted)
        return cli::fail(file, QStringLiteral("is no operation log (it holds %1)")
                                   .arg(kind == AlarmData ? QStringLiteral("alarm records") : QStringLiteral("sampled data")));
    *source = PassSource::of(store);
    return cli::Ok;
}

// ---- alarms ---------------------------------------------------------------------

QJsonValue optionalNumber(const std::optional<qint64>& value)
{
    // A missing figure becomes JSON null rather than being left out, so the key is always present.
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonObject recordJson(const AlarmRecordRef& ref)
{
    QJsonObject record{{QStringLiteral("key"), ref.key}, {QStringLiteral("raised"), RecordClock::text(ref.raised)}};
    // The rowid is written as null when the record has none.
    record[QStringLiteral("rowid")] = ref.rowid ? QJsonValue(*ref.rowid) : QJsonValue(QJsonValue::Null);
    return record;
}

// Maps each guide to the JSON key of the figure it judges, the same keys alarmsJson writes for
// those figures. A guide not listed in the switch gets an empty key.
QString guideKey(AlarmGuide guide)
{
    switch (guide) {
    case AlarmGuide::Per10minAverage: return QStringLiteral("per10min_average");
    case AlarmGuide::Per10minMax: return QStringLiteral("per10min_max");
    case AlarmGuide::FloodPercent: return QStringLiteral("flood_percent");
    case AlarmGuide::Top10Percent: return QStringLiteral("top10_percent");
    case AlarmGuide::Chattering: return QStringLiteral("chattering_ids");
    case AlarmGuide::Standing: return QStringLiteral("standing");
    }
    return QString();
}

QByteArray alarmsJson(const QString& file, const AlarmFigures& f, const ClockRange& range)
{
    // Each top-10 entry is a two-element array [id, raises], not an object.
    QJsonArray top10;
    for (const AlarmIdCount& id : f.top10)
        top10.append(QJsonArray{id.id, id.raises});
    QJsonObject o{
        {QStringLiteral("total"), f.total},
        {QStringLiteral("intervals"), f.intervals},
        {QStringLiteral("per10min_average"), f.per10minAverage},
        {QStringLiteral("per10min_max"), f.per10minMax},
        {QStringLiteral("flood_percent"), f.floodPercent},
        {QStringLiteral("top10"), top10},
        {QStringLiteral("top10_percent"), f.top10Percent},
        {QStringLiteral("chattering_ids"), QJsonArray::fromStringList(f.chatteringIds)},
        {QStringLiteral("standing"), f.standing},
        {QStringLiteral("ack_median_s"), optionalNumber(f.ackMedianSeconds)},
        {QStringLiteral("ack_p90_s"), optionalNumber(f.ackP90Seconds)},
    };
    o[QStringLiteral("file")] = file;
    o[QStringLiteral("first_raise")] = RecordClock::text(f.firstRaise);
    o[QStringLiteral("last_raise")] = RecordClock::text(f.lastRaise);
    // The range object and outside_range appear only when --from or --to was given.
    if (range.from || range.to) {
        QJsonObject r;
        r[QStringLiteral("from")] = range.from ? QJsonValue(RecordClock::text(*range.from)) : QJsonValue(QJsonValue::Null);
        r[QStringLiteral("to")] = range.to ? QJsonValue(RecordClock::text(*range.to)) : QJsonValue(QJsonValue::Null);
        o[QStringLiteral("range")] = r;
        o[QStringLiteral("outside_range")] = f.outsideRange;
    }
    // Tells whether the file stored its times as millisecond numbers or as text.
    o[QStringLiteral("time_storage")] = f.millisecondTimes ? QStringLiteral("milliseconds") : QStringLiteral("text");
    o[QStringLiteral("side_table")] = f.hasSideTable;
    o[QStringLiteral("distinct_ids")] = f.distinctIds;
    o[QStringLiteral("flood_intervals")] = f.floodIntervals;
    o[QStringLiteral("never_recovered")] = f.neverRecovered;
    o[QStringLiteral("acknowledged")] = f.acknowledged;
    // Skipped time cells are split by column and by cause: empty or damaged.
    o[QStringLiteral("skipped_time_cells")] = QJsonObject{
        {QStringLiteral("raise_empty"), f.skipped.raiseEmpty},
        {QStringLiteral("raise_damaged"), f.skipped.raiseDamaged},
        {QStringLiteral("recover_damaged"), f.skipped.recoverDamaged},
        {QStringLiteral("acknowledge_empty"), f.skipped.acknowledgeEmpty},
        {QStringLiteral("acknowledge_damaged"), f.skipped.acknowledgeDamaged},
    };
    QJsonArray chattering;
    for (const ChatteringAlarm& c : f.chattering)
        chattering.append(QJsonObject{{QStringLiteral("id"), c.id},
                                      {QStringLiteral("chattering_raises"), c.chatteringRaises},
                                      {QStringLiteral("first_burst"), recordJson(c.firstBurst)}});
    o[QStringLiteral("chattering")] = chattering;
    QJsonArray standing;
    for (const StandingAlarm& s : f.standingAlarms)
        standing.append(QJsonObject{{QStringLiteral("id"), s.id},
                                    {QStringLiteral("longest_active_s"), s.activeSeconds},
                                    {QStringLiteral("recovered"), s.recovered},
                                    {QStringLiteral("never_recovered"), s.neverRecovered},
                                    {QStringLiteral("record"), recordJson(s.record)}});
    o[QStringLiteral("standing_alarms")] = standing;
    QJsonObject guides;
    // Each guide's object holds its limit and whether this file's figure is within it.
    for (const AlarmGuideCheck& check : checkAlarmGuides(f))
        guides[guideKey(check.guide)] = QJsonObject{{QStringLiteral("at_most"), check.limit},
                                                    {QStringLiteral("within"), check.within}};
    o[QStringLiteral("isa18_2")] = guides;
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

void alarmsCsv(const AlarmFigures& f)
{
    // A CSV line is the figure's name followed by its values. top10 flattens to id, raises, id,
    // raises, and so on, and an absent acknowledgement figure becomes an empty field.
    const auto line = [](const QString& figure, const QStringList& values) {
        cli::out(cli::csvLine(QStringList{figure} + values));
    };
    const auto optional = [](const std::optional<qint64>& v) { return v ? QString::number(*v) : QString(); };
    line(QStringLiteral("total"), {QString::number(f.total)});
    line(QStringLiteral("intervals"), {QString::number(f.intervals)});
    line(QStringLiteral("per10min_average"), {cli::numberText(f.per10minAverage)});
    line(QStringLiteral("per10min_max"), {QString::number(f.per10minMax)});
    line(QStringLiteral("flood_percent"), {cli::numberText(f.floodPercent)});
    QStringList top10;
    for (const AlarmIdCount& id : f.top10)
        top10 << id.id << QString::number(id.raises);
    line(QStringLiteral("top10"), top10);
    line(QStringLiteral("top10_percent"), {cli::numberText(f.top10Percent)});
    line(QStringLiteral("chattering_ids"), f.chatteringIds);
    line(QStringLiteral("standing"), {QString::number(f.standing)});
    line(QStringLiteral("ack_median_s"), {optional(f.ackMedianSeconds)});
    line(QStringLiteral("ack_p90_s"), {optional(f.ackP90Seconds)});
    // CSV carries only the total of skipped cells, while JSON splits them by kind.
    line(QStringLiteral("skipped_time_cells"), {QString::number(f.skipped.total())});
}

// Moves to the next unit only at twice its size, so a larger unit never shows a value below 2. For
// example, 90 gives 90 s, 150 gives 2.5 min, 7200 gives 2.0 h and 200000 gives 2.3 d.
QString duration(qint64 seconds)
{
    if (seconds < 120)
        return QStringLiteral("%1 s").arg(seconds);
    if (seconds < 2 * 3600)
        return QStringLiteral("%1 min").arg(double(seconds) / 60, 0, 'f', 1);
    if (seconds < 2 * secondsPerDay)
        return QStringLiteral("%1 h").arg(double(seconds) / 3600, 0, 'f', 1);
    return QStringLiteral("%1 d").arg(double(seconds) / secondsPerDay, 0, 'f', 1);
}

void alarmsText(const QString& file, const AlarmFigures& f, const ClockRange& range,
                const std::map<QString, QString>& texts)
{
    // An ID without text in the chosen language gets an empty text, and trimmed() then drops the
    // padding left at the end of its line.
    const auto textOf = [&texts](const QString& id) {
        const auto found = texts.find(id);
        return found == texts.end() ? QString() : found->second;
    };
    // Days between the first and last raise: 129600 s is 1.5 days. The same figure is checked
    // against alarmGuideDays further down.
    const double days = double(f.lastRaise - f.firstRaise) / secondsPerDay;
    cli::out(QStringLiteral("Alarm analysis of %1").arg(file));
    // The line naming the range appears only when a range was given. A missing end is named as the
    // first or last alarm.
    if (range.from || range.to)
        cli::out(QStringLiteral("Range: %1 to %2 (%3 raises outside it)")
                     .arg(range.from ? RecordClock::text(*range.from) : QStringLiteral("the first alarm"),
                          range.to ? RecordClock::text(*range.to) : QStringLiteral("the last alarm"))
                     .arg(f.outsideRange));
    cli::out(QStringLiteral("Alarms raised: %1 from %2 to %3 (%4 days, %5 intervals of 10 minutes), %6 alarm IDs")
                 .arg(f.total)
                 .arg(RecordClock::text(f.firstRaise), RecordClock::text(f.lastRaise))
                 .arg(days, 0, 'f', 1)
                 .arg(f.intervals)
                 .arg(f.distinctIds));
    cli::out(QString());

    // Fixed-width columns: a negative width left-aligns, so the figure takes 40 and the guide 34,
    // while the value is right-aligned in 10. trimmed() removes the trailing spaces when the guide
    // and mark are empty.
    const auto row = [](const QString& figure, const QString& value, const QString& guide, const QString& mark) {
        cli::out(QStringLiteral("%1 %2   %3 %4").arg(figure, -40).arg(value, 10).arg(guide, -34).arg(mark).trimmed());
    };
    const std::vector<AlarmGuideCheck> checks = checkAlarmGuides(f);
    // A guide absent from the checks gets an empty mark.
    const auto mark = [&checks](AlarmGuide guide) {
        for (const AlarmGuideCheck& c : checks)
            if (c.guide == guide)
                return c.within ? QStringLiteral("within") : QStringLiteral("beyond");
        return QString();
    };
    row(QStringLiteral("Figure"), QStringLiteral("this file"), QStringLiteral("ISA-18.2 recommends"), QString());
    row(QStringLiteral("Alarms per 10 minutes, average"), QString::number(f.per10minAverage, 'f', 2),
        QStringLiteral("about 1; about 2 at most"), mark(AlarmGuide::Per10minAverage));
    row(QStringLiteral("Alarms per 10 minutes, most"), QString::number(f.per10minMax), QStringLiteral("at most 10"),
        mark(AlarmGuide::Per10minMax));
    row(QStringLiteral("Intervals in flood (more than 10 alarms)"), QString::number(f.floodPercent, 'f', 2) + " %",
        QStringLiteral("under about 1 %"), mark(AlarmGuide::FloodPercent));
    row(QStringLiteral("Share of the 10 most frequent alarms"), QString::number(f.top10Percent, 'f', 2) + " %",
        QStringLiteral("under about 1-5 %"), mark(AlarmGuide::Top10Percent));
    row(QStringLiteral("Chattering alarms"), QString::number(f.chatteringIds.size()), QStringLiteral("none"),
        mark(AlarmGuide::Chattering));
    row(QStringLiteral("Standing alarms (active over 24 hours)"), QString::number(f.standing),
        QStringLiteral("under 5 (on any day)"), mark(AlarmGuide::Standing));
    const auto seconds = [](const std::optional<qint64>& v) { return v ? duration(*v) : QStringLiteral("none"); };
    row(QStringLiteral("Acknowledged after, median"), seconds(f.ackMedianSeconds), QString(), QString());
    row(QStringLiteral("Acknowledged after, 90th percentile"), seconds(f.ackP90Seconds), QString(), QString());
    // Warns when the raises span fewer days than the guide figures assume, since short spans make
    // per-interval figures less telling.
    if (days < alarmGuideDays)
        cli::out(QStringLiteral("\nThe guide's figures are meant over at least %1 days of alarms; these cover %2.")
                     .arg(alarmGuideDays)
                     .arg(days, 0, 'f', 1));

    cli::out(QStringLiteral("\nThe 10 most frequent alarms"));
    cli::out(QStringLiteral("  %1 %2 %3  %4").arg(QStringLiteral("ID"), -12).arg(QStringLiteral("raises"), 8).arg(QStringLiteral("share"), 8).arg(QStringLiteral("text")).trimmed());
    // Share is raises over the total of all raises: 50 raises out of 2000 is 2.50 %.
    for (const AlarmIdCount& id : f.top10)
        cli::out(QStringLiteral("  %1 %2 %3  %4")
                     .arg(id.id, -12)
                     .arg(id.raises, 8)
                     .arg(QString::number(100.0 * double(id.raises) / double(f.total), 'f', 2) + " %", 8)
                     .arg(textOf(id.id))
                     .trimmed());

    // Long lists are cut for reading; JSON holds them whole.
    const auto more = [](size_t listed) {
        // Only the first 20 entries are printed. With 25 chattering alarms, 20 are listed,
        // followed by "... and 5 more".
        if (listed > textListLength)
            cli::out(QStringLiteral("  ... and %1 more (--format json lists them all)").arg(listed - textListLength));
    };
    cli::out(QStringLiteral("\nChattering alarms (3 raises or more within 60 s): %1").arg(f.chattering.size()));
    // first() is given the smaller of the list size and the limit, because span::first needs a
    // count within the span.
    for (const ChatteringAlarm& c : std::span(f.chattering).first(std::min(f.chattering.size(), textListLength)))
        cli::out(QStringLiteral("  %1 %2 chattering raises, first at %3 (key %4)  %5")
                     .arg(c.id, -12)
                     .arg(c.chatteringRaises)
                     .arg(RecordClock::text(c.firstBurst.raised))
                     .arg(c.firstBurst.key)
                     .arg(textOf(c.id))
                     .trimmed());
    more(f.chattering.size());

    cli::out(QStringLiteral("\nStanding alarms (active over 24 hours): %1, of %2 alarm IDs, each by its longest")
                 .arg(f.standing)
                 .arg(f.standingAlarms.size()));
    // Standing alarms are listed one per ID, each by its longest active stretch, capped at 20 like
    // the chattering list.
    for (const StandingAlarm& s : std::span(f.standingAlarms).first(std::min(f.standingAlarms.size(), textListLength)))
        cli::out(QStringLiteral("  %1 longest %2, raised %3 (key %4), %5  %6")
                     .arg(s.id, -12)
                     .arg(duration(s.activeSeconds))
                     .arg(RecordClock::text(s.record.raised))
                     .arg(s.record.key)
                     .arg(s.recovered ? QStringLiteral("recovered") : QStringLiteral("never recovered"))
                     .arg(textOf(s.id))
                     .trimmed());
    more(f.standingAlarms.size());

    // The note about the side table is added only when the file has none, which explains a count
    // of zero.
    cli::out(QStringLiteral("\nAcknowledged: %1 of %2 alarms%3")
                 .arg(f.acknowledged)
                 .arg(f.total)
                 .arg(f.hasSideTable ? QString() : QStringLiteral(" (the file has no side table)")));
    cli::out(QStringLiteral("Never recovered: %1").arg(f.neverRecovered));
    // The skipped-cells line is printed only when some time cell was skipped.
    if (f.skipped.total() > 0)
        cli::out(QStringLiteral("Time cells skipped: raise %1 empty, %2 damaged; recover %3 damaged; "
                                "acknowledge %4 empty, %5 damaged")
                     .arg(f.skipped.raiseEmpty)
                     .arg(f.skipped.raiseDamaged)
                     .arg(f.skipped.recoverDamaged)
                     .arg(f.skipped.acknowledgeEmpty)
                     .arg(f.skipped.acknowledgeDamaged));
}

// ---- operation logs ----------------------------------------------------------------

QJsonArray countsJson(const std::vector<OperationLogCount>& counts)
{
    QJsonArray list;
    for (const OperationLogCount& c : counts)
        list.append(QJsonArray{c.name, c.actions});
    return list;
}

QByteArray oplogJson(const QString& file, const OperationLogFigures& f)
{
    QJsonArray pairs;
    for (const UserOperationCount& c : f.userOperations)
        pairs.append(QJsonArray{c.user, c.operation, c.actions});
    QJsonArray hours;
    for (const qint64 n : f.perHour)
        hours.append(n);
    QJsonObject o{
        {QStringLiteral("file"), file},
        {QStringLiteral("total"), f.total},
        {QStringLiteral("first_time"), RecordClock::text(f.firstTime)},
        {QStringLiteral("last_time"), RecordClock::text(f.lastTime)},
        {QStringLiteral("user_column"), f.userColumn},
        {QStringLiteral("operation_column"), f.operationColumn},
        {QStringLiteral("users"), countsJson(f.users)},
        {QStringLiteral("operations"), countsJson(f.operations)},
        {QStringLiteral("user_operations"), pairs},
        {QStringLiteral("per_hour"), hours},
        {QStringLiteral("outside_range"), f.outsideRange},
        {QStringLiteral("skipped_time_cells"),
         QJsonObject{{QStringLiteral("empty"), f.timeEmpty}, {QStringLiteral("damaged"), f.timeDamaged}}},
    };
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

void oplogCsv(const OperationLogFigures& f)
{
    cli::out(cli::csvLine({QStringLiteral("total"), QString::number(f.total)}));
    for (const OperationLogCount& c : f.users)
        cli::out(cli::csvLine({QStringLiteral("user"), c.name, QString::number(c.actions)}));
    for (const OperationLogCount& c : f.operations)
        cli::out(cli::csvLine({QStringLiteral("operation"), c.name, QString::number(c.actions)}));
    for (const UserOperationCount& c : f.userOperations)
        cli::out(cli::csvLine({QStringLiteral("user_operation"), c.user, c.operation, QString::number(c.actions)}));
    for (size_t h = 0; h < f.perHour.size(); ++h)
        cli::out(cli::csvLine({QStringLiteral("hour"), QString::number(h), QString::number(f.perHour[h])}));
    cli::out(cli::csvLine({QStringLiteral("skipped_time_cells"), QString::number(f.timeEmpty + f.timeDamaged)}));
}

void oplogText(const QString& file, const OperationLogFigures& f)
{
    cli::out(QStringLiteral("Operation log summary of %1").arg(file));
    cli::out(QStringLiteral("Actions: %1 from %2 to %3")
                 .arg(f.total)
                 .arg(RecordClock::text(f.firstTime), RecordClock::text(f.lastTime)));
    const auto list = [](const QString& title, const std::vector<OperationLogCount>& counts) {
        cli::out(QStringLiteral("\n%1").arg(title));
        for (const OperationLogCount& c : counts)
            cli::out(QStringLiteral("  %1 %2").arg(c.name, -24).arg(c.actions, 8));
    };
    list(QStringLiteral("Per user (%1)").arg(f.userColumn), f.users);
    list(QStringLiteral("Per operation (%1)").arg(f.operationColumn), f.operations);
    cli::out(QStringLiteral("\nPer user and operation"));
    for (const UserOperationCount& c : f.userOperations)
        cli::out(QStringLiteral("  %1 %2 %3").arg(c.user, -16).arg(c.operation, -24).arg(c.actions, 8));
    cli::out(QStringLiteral("\nPer hour of the day"));
    // most starts at 1, so an all-zero day never divides by zero. The busiest hour gets 40 #
    // signs: 30 actions against a most of 120 draw 10, using integer division.
    qint64 most = 1;
    for (const qint64 n : f.perHour)
        most = std::max(most, n);
    for (size_t h = 0; h < f.perHour.size(); ++h)
        cli::out(QStringLiteral("  %1:00 %2 %3")
                     .arg(h, 2, 10, QLatin1Char('0'))
                     .arg(f.perHour[h], 8)
                     .arg(QString(int(40 * f.perHour[h] / most), u'#'))
                     .trimmed());
    // This note is printed only when actions were left out for their time cell.
    if (f.timeEmpty + f.timeDamaged > 0)
        cli::out(QStringLiteral("\nActions left out for their time cell: %1 empty, %2 damaged").arg(f.timeEmpty).arg(f.timeDamaged));
}

} // namespace

int runAlarmsCommand(QStringList args)
{
    ClockRange range;
    cli::ReportFormat format = cli::ReportFormat::Text;
    int exit = cli::Ok;
    if (!parseCommon(args, "alarms", &range, &format, &exit))
        return exit;
    // The language defaults to 0 when --alarm-language is absent. A failed take, or a value
    // outside 0 to 7, is a usage error.
    QString languageText = QStringLiteral("0");
    int language = 0;
    if (!cli::takeOption(args, QStringLiteral("--alarm-language"), &languageText)
        || !cli::parseInt(languageText, 0, 7, &language))
        return cli::usage(QStringLiteral("alarms: --alarm-language takes 0 to 7"));
    if (unknownOption(args, "alarms", &exit))
        return exit;
    // Once the options are removed, exactly one word must remain: the file.
    if (args.size() != 1)
        return cli::usage(QStringLiteral("usage: vantrel-cli alarms FILE [--from T] [--to T] [--format text|csv|json] "
                                         "[--alarm-language L]"));
    const QString& file = args[0];

    CDataOperator store;
    AlarmSource source;
    if (const int rc = openForPass(store, file, AlarmData, &source))
        return rc;
    // The alarm texts for the chosen language are copied out of the store before it is closed. A
    // language the file has no texts for gives an empty map.
    const auto texts = store.alarmTexts.find(language);
    const std::map<QString, QString> alarmTexts = texts == store.alarmTexts.end() ? std::map<QString, QString>() : texts->second;
    store.closeDataFile();

    // The analysis reads through the source after the store is closed. It uses the record count
    // found while opening to scale the progress line.
    CAlarmAnalysis analysis(source, range);
    const Result result = runWithProgress(analysis, source.expectedRecords);
    if (!result)
        return reportFailure(file, result);
    const AlarmFigures& figures = analysis.figures();
    switch (format) {
    case cli::ReportFormat::Json: std::fputs(alarmsJson(file, figures, range).constData(), stdout); break;
    case cli::ReportFormat::Csv: alarmsCsv(figures); break;
    case cli::ReportFormat::Text: alarmsText(file, figures, range, alarmTexts); break;
    }
    // Even after a good pass, the exit code is Failed when cli::finishOutput reports the output
    // was not finished.
    return cli::finishOutput() ? cli::Ok : cli::Failed;
}

int runOplogSummaryCommand(QStringList args)
{
    ClockRange range;
    cli::ReportFormat format = cli::ReportFormat::Text;
    int exit = cli::Ok;
    // Short-circuit evaluation means unknownOption runs only if parsing succeeded. Either failure
    // leaves its code in exit.
    if (!parseCommon(args, "oplog-summary", &range, &format, &exit) || unknownOption(args, "oplog-summary", &exit))
        return exit;
    if (args.size() != 1)
        return cli::usage(
            QStringLiteral("usage: vantrel-cli oplog-summary FILE [--from T] [--to T] [--format text|csv|json]"));
    const QString& file = args[0];

    CDataOperator store;
    OperationLogSource source;
    if (const int rc = openForPass(store, file, OperationLog, &source))
        return rc;
    // Unlike the alarms command, nothing else is taken from the store before it is closed.
    store.closeDataFile();

    COperationLogSummary summary(source, range);
    const Result result = runWithProgress(summary, source.expectedRecords);
    if (!result)
        return reportFailure(file, result);
    switch (format) {
    case cli::ReportFormat::Json: std::fputs(oplogJson(file, summary.figures()).constData(), stdout); break;
    case cli::ReportFormat::Csv: oplogCsv(summary.figures()); break;
    case cli::ReportFormat::Text: oplogText(file, summary.figures()); break;
    }
    return cli::finishOutput() ? cli::Ok : cli::Failed;
}
