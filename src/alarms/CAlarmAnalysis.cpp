#include "alarms/CAlarmAnalysis.h"

#include "alarms/ByteText.h"
#include "alarms/RecordClock.h"
#include "alarms/SideTableReader.h"
#include "alarms/TableShape.h"
#include "store/CDataOperator.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr qint64 standingSeconds = 24 * 3600;
constexpr qint64 chatterSeconds = 60;
constexpr qint64 floodRaises = 10;
constexpr qint64 intervalSeconds = 600;
constexpr size_t topIds = 10;
// Acknowledgement delays below a day are counted in a vector by the
// second, the rest (and negative ones: a clock set back) in a map.
constexpr qint64 delayVectorSeconds = 24 * 3600;

// Where the columns stand in the pass's select.
enum MainColumn { KeyColumn, RaiseColumn, IdColumn, RecoverColumn, RowidColumn };

struct IdState {
    qint64 raises = 0;
    AlarmRecordRef first;
    // Its latest two raises, for chattering: recent[newest] the later.
    AlarmRecordRef recent[2];
    int recentCount = 0;
    int newest = 1;
    qint64 chatteringRaises = 0;
    AlarmRecordRef firstBurst;
    // A raise came before the one read before it: its chattering is
    // found again from its raises sorted by time.
    bool unordered = false;
    // Standing: the longest recovered alarm and the earliest never
    // recovered one; which stood longer is known when the latest raise is.
    qint64 longestRecovered = -1;
    AlarmRecordRef longestRecoveredRef;
    qint64 neverRecovered = 0;
    AlarmRecordRef earliestUnrecovered;
};

using IdMap = ByName<IdState>;

} // namespace

// What the pass found out about the two tables.
struct CAlarmAnalysis::Tables {
    TableShape main;
    TableShape side;
    bool hasSide = false;
    bool milliseconds = false;

    QString column(int i) const { return quoteIdentifier(main.columns[i]); }
    // The alarms in chunks of rowids: of keys where the key is the rowid
    // (key order, for the join, at no cost), of rowids where no side table
    // asks for key order.
    bool mainChunked() const { return main.keyIsRowid || (!hasSide && !main.rowid.isEmpty()); }
};

// The figures as they grow, record by record.
class CAlarmAnalysis::Tally
{
public:
    Tally(bool milliseconds, const ClockRange& range) : clock(milliseconds), range(range) {}

    RecordClock clock;
    ClockRange range;
    CachedByName<IdState> ids;
    // Intervals that saw raises. Raises come in time order, so a new
    // interval is mostly the next after the last: those are appended in
    // order, the few that come earlier than the last are kept aside.
    // A deque: it grows without moving what it holds (a vector's copies
    // on growth were a few percent of a pass), and becomes the figures'.
    std::deque<AlarmInterval> orderedIntervals;
    std::map<qint64, AlarmInterval> earlierIntervals;
    // The interval of the record before, which most records share.
    qint64 currentStart = std::numeric_limits<qint64>::min();
    AlarmInterval* current = nullptr;
    // Never-recovered alarms of the last 24 hours, by raise second: whether
    // they stand depends on raises still to come.
    std::map<qint64, qint64> pendingUnrecovered;
    std::vector<qint64> delays;
    std::map<qint64, qint64> otherDelays;
    qint64 total = 0;
    qint64 standing = 0;
    qint64 earliest = std::numeric_limits<qint64>::max();
    qint64 latest = std::numeric_limits<qint64>::min();
    qint64 acknowledged = 0;
    qint64 neverRecovered = 0;
    qint64 outside = 0;
    SkippedTimeCells skipped;
    // An ID's raise came before the one read before it (IdState::unordered).
    bool unordered = false;

    // One record of the alarm table, with the side table's row for its
    // key when it has one.
    void add(sqlite3_stmt* row, qint64 key, std::optional<qint64> rowid, const SideTableReader::Row* sideRow)
    {
        qint64 raise = 0;
        switch (clock.read(row, RaiseColumn, raise)) {
        case RecordClock::Empty: ++skipped.raiseEmpty; return;
        case RecordClock::Damaged: ++skipped.raiseDamaged; return;
        case RecordClock::Time: break;
        }
        if (!range.contains(raise)) {
            ++outside;
            return;
        }
        AlarmRecordRef ref;
        ref.key = key;
        ref.rowid = rowid;
        ref.raised = raise;

        IdState& id = ids[columnBytes(row, IdColumn)];
        if (id.raises++ == 0)
            id.first = ref;
        if (id.recentCount > 0 && raise < id.recent[id.newest].raised) {
            unordered = true;
            id.unordered = true;
        }
        noteChatter(id, ref);

        ++total;
        earliest = std::min(earliest, raise);
        if (raise > latest) {
            latest = raise;
            settlePending();
        }
        const qint64 start = AlarmFigures::intervalStart(raise);
        if (start != currentStart) {
            currentStart = start;
            current = &intervalAt(start);
        }
        if (current->raises++ == 0)
            current->first = ref;

        addRecover(row, id, ref);
        if (sideRow)
            addAcknowledge(*sideRow, raise);
    }

    AlarmInterval& intervalAt(qint64 start)
    {
        if (orderedIntervals.empty() || start > orderedIntervals.back().start) {
            orderedIntervals.push_back({start, 0, {}});
            return orderedIntervals.back();
        }
        const auto found = std::lower_bound(orderedIntervals.begin(), orderedIntervals.end(), start,
                                            [](const AlarmInterval& a, qint64 s) { return a.start < s; });
        if (found->start == start)
            return *found;
        AlarmInterval& earlier = earlierIntervals[start];
        earlier.start = start;
        return earlier;
    }

    static void noteChatter(IdState& id, const AlarmRecordRef& ref)
    {
        // The older of the two is the first of three with this raise.
        const int older = 1 - id.newest;
        if (id.recentCount == 2 && ref.raised - id.recent[older].raised <= chatterSeconds) {
            if (id.chatteringRaises++ == 0)
                id.firstBurst = id.recent[older];
        }
        id.recent[older] = ref;
        id.newest = older;
        id.recentCount = std::min(id.recentCount + 1, 2);
    }

    void addRecover(sqlite3_stmt* row, IdState& id, const AlarmRecordRef& ref)
    {
        qint64 recover = 0;
        switch (clock.read(row, RecoverColumn, recover)) {
        case RecordClock::Damaged: ++skipped.recoverDamaged; return;
        case RecordClock::Time: {
            const qint64 active = recover - ref.raised;
            if (active > standingSeconds)
                ++standing;
            if (active > id.longestRecovered) {
                id.longestRecovered = active;
                id.longestRecoveredRef = ref;
            }
            return;
        }
        case RecordClock::Empty: break;
        }
        ++neverRecovered;
        if (id.neverRecovered++ == 0 || ref.raised < id.earliestUnrecovered.raised)
            id.earliestUnrecovered = ref;
        if (latest - ref.raised > standingSeconds)
            ++standing;
        else
            ++pendingUnrecovered[ref.raised];
    }

    // The latest raise moved on: never-recovered alarms it leaves more than
    // 24 hours behind stand, whatever comes later.
    void settlePending()
    {
        while (!pendingUnrecovered.empty() && latest - pendingUnrecovered.begin()->first > standingSeconds) {
            standing += pendingUnrecovered.begin()->second;
            pendingUnrecovered.erase(pendingUnrecovered.begin());
        }
    }

    void addAcknowledge(const SideTableReader::Row& sideRow, qint64 raise)
    {
        const qint64 acknowledge = sideRow.seconds;
        switch (sideRow.cell) {
        case RecordClock::Empty: ++skipped.acknowledgeEmpty; return;
        case RecordClock::Damaged: ++skipped.acknowledgeDamaged; return;
        case RecordClock::Time: break;
        }
        ++acknowledged;
        const qint64 delay = acknowledge - raise;
        if (delay >= 0 && delay < delayVectorSeconds) {
            if (size_t(delay) >= delays.size())
                delays.resize(size_t(delay) + 1, 0);
            ++delays[size_t(delay)];
        } else {
            ++otherDelays[delay];
        }
    }

    // The delay at rank `rank` (from 1) of the sorted delays.
    qint64 delayAtRank(qint64 rank) const
    {
        qint64 seen = 0;
        auto other = otherDelays.begin();
        for (; other != otherDelays.end() && other->first < 0; ++other)
            if ((seen += other->second) >= rank)
                return other->first;
        for (size_t d = 0; d < delays.size(); ++d)
            if ((seen += delays[d]) >= rank)
                return qint64(d);
        for (; other != otherDelays.end(); ++other)
            if ((seen += other->second) >= rank)
                return other->first;
        return 0;
    }

    AlarmFigures finish();
};

AlarmFigures CAlarmAnalysis::Tally::finish()
{
    AlarmFigures f;
    f.total = total;
    f.firstRaise = earliest;
    f.lastRaise = latest;
    f.intervals = (AlarmFigures::intervalStart(latest) - AlarmFigures::intervalStart(earliest)) / intervalSeconds + 1;
    f.per10minAverage = double(total) / double(f.intervals);
    // The two lists of intervals, each in time order, merged; mostly the
    // second is empty.
    if (earlierIntervals.empty()) {
        f.raisesPer10Minutes = std::move(orderedIntervals);
    } else {
        auto earlier = earlierIntervals.begin();
        for (const AlarmInterval& interval : orderedIntervals) {
            for (; earlier != earlierIntervals.end() && earlier->first < interval.start; ++earlier)
                f.raisesPer10Minutes.push_back(earlier->second);
            f.raisesPer10Minutes.push_back(interval);
        }
        for (; earlier != earlierIntervals.end(); ++earlier)
            f.raisesPer10Minutes.push_back(earlier->second);
    }
    for (const AlarmInterval& interval : f.raisesPer10Minutes) {
        f.per10minMax = std::max(f.per10minMax, interval.raises);
        if (interval.raises > floodRaises)
            ++f.floodIntervals;
    }
    f.floodPercent = 100.0 * double(f.floodIntervals) / double(f.intervals);

    // IDs by raises, more first, ties by the ID's text (its bytes, as
    // SQLite orders text).
    std::vector<const IdMap::value_type*> byRaises;
    byRaises.reserve(ids.all().size());
    for (const auto& entry : ids.all())
        byRaises.push_back(&entry);
    const size_t top = std::min(topIds, byRaises.size());
    std::partial_sort(byRaises.begin(), byRaises.begin() + qsizetype(top), byRaises.end(), [](auto a, auto b) {
        return a->second.raises != b->second.raises ? a->second.raises > b->second.raises : a->first < b->first;
    });
    qint64 topRaises = 0;
    for (size_t i = 0; i < top; ++i) {
        f.top10.push_back({bytesText(byRaises[i]->first), byRaises[i]->second.raises, byRaises[i]->second.first});
        topRaises += byRaises[i]->second.raises;
    }
    f.top10Percent = 100.0 * double(topRaises) / double(total);
    f.distinctIds = qint64(ids.all().size());

    std::vector<const IdMap::value_type*> byId(byRaises);
    std::sort(byId.begin(), byId.end(), [](auto a, auto b) { return a->first < b->first; });
    for (const IdMap::value_type* entry : byId) {
        const IdState& id = entry->second;
        if (id.chatteringRaises > 0) {
            f.chatteringIds << bytesText(entry->first);
            f.chattering.push_back({bytesText(entry->first), id.chatteringRaises, id.firstBurst});
        }
        StandingAlarm standing{bytesText(entry->first), id.longestRecovered, true, id.longestRecoveredRef,
                               id.neverRecovered};
        if (id.neverRecovered > 0 && latest - id.earliestUnrecovered.raised > standing.activeSeconds) {
            standing.activeSeconds = latest - id.earliestUnrecovered.raised;
            standing.recovered = false;
            standing.record = id.earliestUnrecovered;
        }
        if (standing.activeSeconds > standingSeconds)
            f.standingAlarms.push_back(std::move(standing));
    }
    std::stable_sort(f.standingAlarms.begin(), f.standingAlarms.end(),
                     [](const StandingAlarm& a, const StandingAlarm& b) { return a.activeSeconds > b.activeSeconds; });
    f.standing = standing;
    f.neverRecovered = neverRecovered;

    f.acknowledged = acknowledged;
    if (acknowledged > 0) {
        // Nearest rank: the value at rank ceil(p / 100 * n).
        f.ackMedianSeconds = delayAtRank((50 * acknowledged + 99) / 100);
        f.ackP90Seconds = delayAtRank((90 * acknowledged + 99) / 100);
    }
    f.outsideRange = outside;
    f.skipped = skipped;
    return f;
}

CAlarmAnalysis::CAlarmAnalysis(AlarmSource source, ClockRange range)
    : source(std::move(source)), range(range)
{
}

CAlarmAnalysis::~CAlarmAnalysis() = default;

Result CAlarmAnalysis::inspect(Tables& tables)
{
    sqlite3* db = connection.handle();
    int rc = tables.main.read(db, source.table, source.rowid.isEmpty() ? QStringList() : QStringList{source.rowid});
    if (rc != SQLITE_OK)
        return connection.failure(rc);
    if (tables.main.columns.size() < 6)
        return Result::failure(ResultCode::BadInput, source.path,
                               QStringLiteral("its table %1 has %2 columns; alarm records have at least 6")
                                   .arg(source.table)
                                   .arg(tables.main.columns.size()));
    bool exists = false;
    rc = TableShape::tableExists(db, source.sideTable, exists);
    if (rc != SQLITE_OK)
        return connection.failure(rc);
    if (exists && source.sideTable != source.table) {
        rc = tables.side.read(db, source.sideTable, {QStringLiteral("rowid"), QStringLiteral("_rowid_"), QStringLiteral("oid")});
        if (rc != SQLITE_OK)
            return connection.failure(rc);
        // A side table without a time column adds no acknowledge times.
        tables.hasSide = tables.side.columns.size() >= 2;
    }
    // The store decides by the first record of a page; where that one has
    // no raise time, its rule is applied to the first raise time there is.
    tables.milliseconds = source.millisecondTimes;
    if (!tables.milliseconds) {
        std::optional<QString> sample;
        rc = TableShape::firstValue(db, source.table, tables.main.columns[2], sample);
        if (rc != SQLITE_OK)
            return connection.failure(rc);
        tables.milliseconds = sample && CDataOperator::isMillisecondSample(*sample);
    }
    return Result::success();
}

Result CAlarmAnalysis::run(const std::function<bool(qint64)>& progress)
{
    result = AlarmFigures();
    if (connection.cancelled())
        return Result::cancel();
    Result opened = connection.open(source.path);
    if (!opened)
        return opened;
    Tables tables;
    Result outcome = inspect(tables);
    std::optional<Tally> tally;
    if (outcome) {
        tally.emplace(tables.milliseconds, range);
        outcome = readAlarms(tables, *tally, progress);
    }
    if (outcome && tally->total > 0 && tally->unordered)
        outcome = readChatterInOrder(tables, *tally);
    connection.close();
    if (!outcome)
        return outcome;
    if (tally->total == 0) {
        if (tally->outside > 0)
            return Result::failure(ResultCode::NoneInRange, source.path, QStringLiteral("no alarm was raised in the range"));
        return Result::failure(ResultCode::NoRecords, source.path,
                               tally->skipped.raiseDamaged + tally->skipped.raiseEmpty > 0
                                   ? QStringLiteral("no alarm record has a readable raise time")
                                   : QStringLiteral("holds no alarm records"));
    }
    result = tally->finish();
    result.millisecondTimes = tables.milliseconds;
    result.hasSideTable = tables.hasSide;
    return Result::success();
}

Result CAlarmAnalysis::readAlarms(const Tables& tables, Tally& tally, const std::function<bool(qint64)>& progress)
{
    sqlite3* db = connection.handle();
    const QString table = quoteIdentifier(source.table);
    const QString cells = QStringLiteral("%1, %2, %3").arg(tables.column(2), tables.column(3), tables.column(5));
    const QString key = tables.column(0);
    const bool keyIsRowid = tables.main.keyIsRowid;
    const bool chunked = tables.mainChunked();
    // Keys that are no rowid are compared as numbers on both sides, the
    // way the page joins them, in an order SQLite sorts.
    const QString keyValue = keyIsRowid ? key : QStringLiteral("CAST(%1 AS INTEGER)").arg(key);
    // The rowid goes along where it is not the key.
    const bool rowidColumn = !keyIsRowid && !tables.main.rowid.isEmpty();
    QString mainSql = QStringLiteral("SELECT %1, %2%3 FROM %4")
                          .arg(keyValue, cells, rowidColumn ? QStringLiteral(", ") + tables.main.rowid : QString(), table);
    if (chunked) {
        const QString position = keyIsRowid ? key : tables.main.rowid;
        mainSql += QStringLiteral(" WHERE %1 >= ?1 ORDER BY %1 LIMIT ?2").arg(position);
    } else if (tables.hasSide) {
        mainSql += rowidColumn ? QStringLiteral(" ORDER BY 1, 5") : QStringLiteral(" ORDER BY 1");
    }
    // Of side rows that repeat a key, the first in the table counts.
    QString sideSql;
    const bool sideChunked = tables.side.keyIsRowid;
    if (tables.hasSide) {
        const QString sideKey = quoteIdentifier(tables.side.columns[0]);
        const QString sideTime = quoteIdentifier(tables.side.columns[1]);
        const QString sideTable = quoteIdentifier(source.sideTable);
        if (sideChunked)
            sideSql = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 >= ?1 ORDER BY %1 LIMIT ?2").arg(sideKey, sideTime, sideTable);
        else
            sideSql = QStringLiteral("SELECT CAST(%1 AS INTEGER), %2 FROM %3 ORDER BY 1%4")
                          .arg(sideKey, sideTime, sideTable,
                               tables.side.rowid.isEmpty() ? QString() : QStringLiteral(", ") + tables.side.rowid);
    }
    PassStatement main(db, mainSql);
    if (!main.prepared())
        return connection.failure(main.prepareCode());
    std::optional<SideTableReader> side;
    if (!sideSql.isEmpty()) {
        side.emplace(connection, sideSql, sideChunked, tables.milliseconds);
        if (side->prepareCode() != SQLITE_OK)
            return connection.failure(side->prepareCode());
    }
    const Result read = readTable(
        connection, main, chunked,
        [&](sqlite3_stmt* row) {
            const qint64 key = sqlite3_column_int64(row, KeyColumn);
            std::optional<qint64> rowid;
            if (keyIsRowid)
                rowid = key;
            else if (rowidColumn)
                rowid = sqlite3_column_int64(row, RowidColumn);
            tally.add(row, key, rowid, side ? side->find(key) : nullptr);
            return rowid.value_or(0);
        },
        [] { return SQLITE_OK; }, progress);
    const Result sideRead = side ? side->finish() : Result::success();
    return read ? sideRead : read;
}

namespace {

// record_clock(cell): the cell as seconds of the record clock, NULL where
// it holds no readable time; for SQLite to sort raises by.
void recordClockFunction(sqlite3_context* context, int, sqlite3_value** values)
{
    auto* clock = static_cast<RecordClock*>(sqlite3_user_data(context));
    qint64 seconds = 0;
    if (clock->read(values[0], seconds) == RecordClock::Time)
        sqlite3_result_int64(context, seconds);
    else
        sqlite3_result_null(context);
}

} // namespace

Result CAlarmAnalysis::readChatterInOrder(const Tables& tables, Tally& tally)
{
    sqlite3* db = connection.handle();
    RecordClock clock(tables.milliseconds);
    const int rc = sqlite3_create_function_v2(db, "record_clock", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, &clock,
                                              recordClockFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return connection.failure(rc);
    // Only the IDs found out of order are read again, a few of them by
    // name; where many are, all raises are sorted.
    std::vector<std::pair<const std::string*, IdState*>> unordered;
    for (auto& [bytes, id] : tally.ids.all())
        if (id.unordered)
            unordered.emplace_back(&bytes, &id);
    constexpr size_t namedIds = 500;
    QStringList conditions{QStringLiteral("t IS NOT NULL")};
    if (range.from)
        conditions << QStringLiteral("t >= %1").arg(*range.from);
    if (range.to)
        conditions << QStringLiteral("t <= %1").arg(*range.to);
    QString named;
    if (unordered.size() <= namedIds) {
        QStringList marks;
        for (size_t i = 0; i < unordered.size(); ++i)
            marks << QStringLiteral("?");
        named = QStringLiteral(" WHERE CAST(%1 AS TEXT) IN (%2)").arg(tables.column(3), marks.join(u','));
    }
    const QString rowid = tables.main.rowid.isEmpty() ? QStringLiteral("NULL") : tables.main.rowid;
    const QString sql = QStringLiteral("SELECT k, t, id, r FROM (SELECT CAST(%1 AS INTEGER) AS k, record_clock(%2) AS t, "
                                       "CAST(%3 AS TEXT) AS id, %4 AS r FROM %5%6) WHERE %7 ORDER BY id, t, r")
                            .arg(tables.column(0), tables.column(2), tables.column(3), rowid,
                                 quoteIdentifier(source.table), named, conditions.join(QStringLiteral(" AND ")));
    PassStatement ordered(db, sql);
    if (!ordered.prepared())
        return connection.failure(ordered.prepareCode());
    if (unordered.size() <= namedIds) {
        for (size_t i = 0; i < unordered.size(); ++i)
            sqlite3_bind_text(ordered.get(), int(i) + 1, unordered[i].first->data(), int(unordered[i].first->size()),
                              SQLITE_STATIC);
    }
    for (auto& [bytes, id] : unordered) {
        id->recentCount = 0;
        id->newest = 1;
        id->chatteringRaises = 0;
    }
    IdState* id = nullptr;
    std::string current;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(ordered.get())) == SQLITE_ROW) {
        sqlite3_stmt* row = ordered.get();
        const std::string_view bytes = columnBytes(row, 2);
        if (!id || bytes != current) {
            current.assign(bytes);
            const auto found = tally.ids.all().find(bytes);
            id = found == tally.ids.all().end() || !found->second.unordered ? nullptr : &found->second;
        }
        if (!id)
            continue;
        AlarmRecordRef ref;
        ref.key = sqlite3_column_int64(row, 0);
        ref.raised = sqlite3_column_int64(row, 1);
        if (sqlite3_column_type(row, 3) != SQLITE_NULL)
            ref.rowid = sqlite3_column_int64(row, 3);
        Tally::noteChatter(*id, ref);
    }
    ordered.reset();
    if (step != SQLITE_DONE)
        return connection.failure(step);
    return Result::success();
}
