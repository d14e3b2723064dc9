/*
 * Turns alarm and operation-log figures computed elsewhere into reports: a title, summary
 * label/value pairs, an optional note, a figures table and further list tables. Every label comes
 * from the AlarmAnalysis language module. All rows go through addRow, so each table's rows and
 * marked flags stay the same length, and alarm lists push one record per row beside them. Share
 * cells divide by the report's overall total.
 */
#include "print/AnalysisReport.h"

#include "alarms/COperationLogSummary.h"
#include "alarms/RecordClock.h"
#include "i18n/LangFormat.h"
#include "i18n/LangKeys.h"
#include "i18n/LangText.h"

#include <algorithm>

namespace {

namespace key = langkeys::AlarmAnalysisKey;

constexpr qint64 secondsPerDay = 86400;

QString text(int k)
{
    return langText(langkeys::AlarmAnalysis, k);
}

// Fills the given numbers into the key's language text through formatLangText, so translators
// place the numbers themselves.
QString formatted(int k, std::initializer_list<long long> numbers)
{
    return formatLangText(text(k), numbers);
}

QString percentText(double value)
{
    return QString::number(value, 'f', 2) + QStringLiteral(" %");
}

// The part as a share of the whole with two decimals: 3 of 8 gives "37.50 %". A whole of zero or
// less gives "0.00 %" instead of dividing by zero.
QString shareText(qint64 part, qint64 whole)
{
    return percentText(whole > 0 ? 100.0 * double(part) / double(whole) : 0.0);
}

// The span is shown in days with one decimal. For example, a last raise 129600 seconds after the
// first shows "1.5" followed by the Days text.
QString periodText(qint64 first, qint64 last)
{
    const double days = double(last - first) / secondsPerDay;
    return QStringLiteral("%1 - %2 (%3 %4)")
        .arg(RecordClock::text(first), RecordClock::text(last))
        .arg(days, 0, 'f', 1)
        .arg(text(key::Days));
}

// An id with no entry in the texts map gets an empty text cell rather than failing.
QString textOf(const AlarmTextsById& texts, const QString& id)
{
    const auto found = texts.find(id);
    return found == texts.end() ? QString() : found->second;
}

// Pushing both vectors together keeps marked[i] the flag of rows[i], which readers of the table
// rely on.
void addRow(AnalysisTable& table, QStringList cells, bool marked = false)
{
    table.rows.push_back(std::move(cells));
    table.marked.push_back(marked);
}

// Each guided row looks up its verdict by guide with map::at, so every guide named below must be
// among checkAlarmGuides' results or std::out_of_range is thrown.
AnalysisTable figuresTable(const AlarmFigures& f)
{
    AnalysisTable table;
    table.columns = QStringList{text(key::FigureHeader), text(key::ThisFileHeader), text(key::GuideHeader),
                                text(key::VerdictHeader)};
    table.numberColumns = {1};
    table.elasticColumn = 0;
    std::map<AlarmGuide, AlarmGuideCheck> checks;
    for (const AlarmGuideCheck& check : checkAlarmGuides(f))
        checks.emplace(check.guide, check);
    const auto guided = [&](int figure, const QString& value, const QString& guide, AlarmGuide which) {
        const bool within = checks.at(which).within;
        // A row whose figure is beyond its guide is marked, and its verdict cell reads Beyond.
        addRow(table, QStringList{text(figure), value, guide, text(within ? key::Within : key::Beyond)}, !within);
    };
    guided(key::AverageRow, QString::number(f.per10minAverage, 'f', 2), formatted(key::GuideAverage, {1, 2}),
           AlarmGuide::Per10minAverage);
    guided(key::MostRow, QString::number(f.per10minMax), formatted(key::GuideMost, {10}), AlarmGuide::Per10minMax);
    guided(key::FloodRow, percentText(f.floodPercent), formatted(key::GuideFlood, {1}), AlarmGuide::FloodPercent);
    guided(key::Top10Row, percentText(f.top10Percent), formatted(key::GuideTop10, {1, 5}), AlarmGuide::Top10Percent);
    guided(key::ChatteringRow, QString::number(f.chatteringIds.size()), text(key::GuideNone), AlarmGuide::Chattering);
    guided(key::StandingRow, QString::number(f.standing), formatted(key::GuideStanding, {5}), AlarmGuide::Standing);
    // The acknowledgment rows have no guide or verdict; a figure without a value shows the
    // GuideNone text instead of a duration.
    const auto seconds = [](const std::optional<qint64>& value) {
        return value ? durationText(*value) : text(key::GuideNone);
    };
    addRow(table, QStringList{text(key::AckMedianRow), seconds(f.ackMedianSeconds), QString(), QString()});
    addRow(table, QStringList{text(key::AckP90Row), seconds(f.ackP90Seconds), QString(), QString()});
    return table;
}

// One row per count, with its share taken against `total` rather than the sum of the listed
// counts. Columns 1 and 2 hold numbers and the name column takes spare width.
AnalysisTable countsTable(const QString& title, const QString& nameHeader,
                          const std::vector<OperationLogCount>& counts, qint64 total)
{
    AnalysisTable table;
    table.title = title;
    table.columns = QStringList{nameHeader, text(key::Actions), text(key::ShareHeader)};
    table.numberColumns = {1, 2};
    table.elasticColumn = 0;
    for (const OperationLogCount& c : counts)
        addRow(table, QStringList{c.name, QString::number(c.actions), shareText(c.actions, total)});
    return table;
}

} // namespace

// A linear search, since a table lists only one or two number columns.
bool AnalysisTable::isNumberColumn(int column) const
{
    return std::find(numberColumns.begin(), numberColumns.end(), column) != numberColumns.end();
}

// The unit grows with the span: whole seconds below 120, then minutes below two hours, hours below
// two days, and days beyond, each with one decimal. For example, 5400 gives "90.0" minutes and
// 7200 gives "2.0" hours.
QString durationText(qint64 seconds)
{
    if (seconds < 120)
        return QStringLiteral("%1 %2").arg(seconds).arg(text(key::Seconds));
    if (seconds < 2 * 3600)
        return QStringLiteral("%1 %2").arg(double(seconds) / 60, 0, 'f', 1).arg(text(key::Minutes));
    if (seconds < 2 * secondsPerDay)
        return QStringLiteral("%1 %2").arg(double(seconds) / 3600, 0, 'f', 1).arg(text(key::Hours));
    return QStringLiteral("%1 %2").arg(double(seconds) / secondsPerDay, 0, 'f', 1).arg(text(key::Days));
}

AnalysisReport alarmAnalysisReport(const AlarmFigures& f, const AlarmTextsById& texts, const QString& fileTitle,
                                   const QString& footerFormat)
{
    AnalysisReport report;
    report.kind = AnalysisReport::Kind::Alarms;
    report.title = QStringLiteral("%1 - %2").arg(text(key::AlarmTitle), fileTitle);
    report.footerFormat = footerFormat;
    report.emptyList = text(key::NoneListed);
    report.summary = {
        {text(key::AlarmsRaised), QString::number(f.total)},
        {text(key::Period), periodText(f.firstRaise, f.lastRaise)},
        {text(key::Intervals), QString::number(f.intervals)},
        {text(key::AlarmIds), QString::number(f.distinctIds)},
        {text(key::Acknowledged), QStringLiteral("%1 (%2)").arg(f.acknowledged).arg(shareText(f.acknowledged, f.total))},
        {text(key::NeverRecoveredCount), QString::number(f.neverRecovered)},
    };
    // The skipped-cells line appears only when at least one cell was skipped, so clean files show
    // no such row.
    if (f.skipped.total() > 0)
        report.summary.emplace_back(text(key::SkippedCells), QString::number(f.skipped.total()));
    // Files spanning fewer than alarmGuideDays days get a note naming that day count, because
    // their figures cover a shorter period than the guides assume.
    if (f.lastRaise - f.firstRaise < alarmGuideDays * secondsPerDay)
        report.note = formatted(key::ShortSpan, {alarmGuideDays});
    report.figures = figuresTable(f);

    AnalysisTable top;
    top.title = text(key::Top10Title);
    top.columns = QStringList{text(key::IdHeader), text(key::RaisesHeader), text(key::ShareHeader), text(key::TextHeader)};
    top.numberColumns = {1, 2};
    top.elasticColumn = 3;
    // records stays parallel to rows: records[i] is the first raise of the id in row i.
    for (const AlarmIdCount& id : f.top10) {
        addRow(top, QStringList{id.id, QString::number(id.raises), shareText(id.raises, f.total), textOf(texts, id.id)});
        top.records.push_back(id.first);
    }
    report.lists.push_back(std::move(top));

    AnalysisTable chattering;
    chattering.title = text(key::ChatteringTitle);
    chattering.tab = text(key::ChatteringRow);
    chattering.columns = QStringList{text(key::IdHeader), text(key::ChatteringRaisesHeader),
                                     text(key::FirstBurstHeader), text(key::TextHeader)};
    chattering.numberColumns = {1};
    chattering.elasticColumn = 3;
    // Each chattering row keeps its first burst as its record, and the burst's raise time is also
    // shown in the row.
    for (const ChatteringAlarm& c : f.chattering) {
        addRow(chattering, QStringList{c.id, QString::number(c.chatteringRaises), RecordClock::text(c.firstBurst.raised),
                                       textOf(texts, c.id)});
        chattering.records.push_back(c.firstBurst);
    }
    report.lists.push_back(std::move(chattering));

    AnalysisTable standing;
    standing.title = text(key::StandingTitle);
    standing.tab = text(key::StandingRow);
    standing.columns = QStringList{text(key::IdHeader), text(key::LongestHeader), text(key::RaisedAtHeader),
                                   text(key::StateHeader), text(key::TextHeader)};
    standing.numberColumns = {1};
    standing.elasticColumn = 4;
    // The standing list shows each alarm's longest active time, and its state cell says whether it
    // ever recovered.
    for (const StandingAlarm& s : f.standingAlarms) {
        addRow(standing, QStringList{s.id, durationText(s.activeSeconds), RecordClock::text(s.record.raised),
                                     text(s.recovered ? key::Recovered : key::NeverRecovered), textOf(texts, s.id)});
        standing.records.push_back(s.record);
    }
    report.lists.push_back(std::move(standing));
    return report;
}

AnalysisReport operationLogReport(const OperationLogFigures& f, const QString& fileTitle, const QString& footerFormat)
{
    AnalysisReport report;
    report.kind = AnalysisReport::Kind::OperationLog;
    report.title = QStringLiteral("%1 - %2").arg(text(key::OplogTitle), fileTitle);
    report.footerFormat = footerFormat;
    report.emptyList = text(key::NoneListed);
    report.summary = {
        {text(key::Actions), QString::number(f.total)},
        {text(key::Period), periodText(f.firstTime, f.lastTime)},
        {text(key::Users), QString::number(f.users.size())},
        {text(key::Operations), QString::number(f.operations.size())},
    };
    // Times that were empty and times that were damaged are reported together as skipped cells,
    // only when there are any.
    if (f.timeEmpty + f.timeDamaged > 0)
        report.summary.emplace_back(text(key::SkippedCells), QString::number(f.timeEmpty + f.timeDamaged));
    // For the operation log the per-user counts take the place of the figures table, with shares
    // against all actions.
    report.figures = countsTable(text(key::PerUser), text(key::UserHeader), f.users, f.total);

    report.lists.push_back(countsTable(text(key::PerOperation), text(key::OperationHeader), f.operations, f.total));
    AnalysisTable pairs;
    pairs.title = text(key::PerUserOperation);
    pairs.columns = QStringList{text(key::UserHeader), text(key::OperationHeader), text(key::Actions)};
    pairs.numberColumns = {2};
    pairs.elasticColumn = 1;
    // The user/operation pairs carry no share column; only the action count in column 2 is
    // numeric.
    for (const UserOperationCount& c : f.userOperations)
        addRow(pairs, QStringList{c.user, c.operation, QString::number(c.actions)});
    report.lists.push_back(std::move(pairs));
    AnalysisTable hours;
    hours.title = text(key::PerHour);
    hours.columns = QStringList{text(key::HourHeader), text(key::Actions), text(key::ShareHeader)};
    hours.numberColumns = {1, 2};
    // Each index of perHour is shown as an hour label padded to two digits, so index 7 reads
    // "07:00".
    for (size_t h = 0; h < f.perHour.size(); ++h)
        addRow(hours, QStringList{QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0')), QString::number(f.perHour[h]),
                                  shareText(f.perHour[h], f.total)});
    report.lists.push_back(std::move(hours));
    return report;
}
