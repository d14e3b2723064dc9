/*
 * Keeps per-bucket summaries in three parallel stores: list holds one Bucket per range, while lows
 * and highs hold columnCount doubles per bucket, laid out bucket after bucket, so bucket b's
 * values start at b times the column count. Each change to the buckets (append, replace,
 * insertAfter, removeLast, mergePairs) keeps these stores in step. The scan and refresh then call
 * recount, which rebuilds the prefix sums in ordinals and the file-wide order flag. Lookups by
 * ordinal and by rowid are binary searches, so they need ordinals and start rowids ascending with
 * the bucket index.
 */
#include "store/CTrendBuckets.h"

#include "store/CDataOperator.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double noValue = std::numeric_limits<double>::quiet_NaN();

} // namespace

void CTrendBuckets::reset(const QStringList& columns, qint64 bucketSize, bool millisecondTimes)
{
    valueColumns = columns;
    // Clamped so that a size of 0 or below still gives buckets of one record.
    size = std::max<qint64>(1, bucketSize);
    msTimes = millisecondTimes;
    list.clear();
    lows.clear();
    highs.clear();
    // Leaves ordinals as {0} and the record count at 0, so firstOrdinal(0) works on an empty list.
    recount();
}

CTrendBuckets::Bucket& CTrendBuckets::append(qint64 startRowid)
{
    list.emplace_back().startRowid = startRowid;
    lows.resize(lows.size() + size_t(columnCount()), noValue);
    highs.resize(highs.size() + size_t(columnCount()), noValue);
    return list.back();
}

void CTrendBuckets::replace(int b, const Bucket& with, const std::vector<double>& newLows,
                            const std::vector<double>& newHighs)
{
    list[size_t(b)] = with;
    // Only the first columnCount entries of each vector are read, so each must hold at least that
    // many.
    std::copy(newLows.begin(), newLows.begin() + columnCount(), lowsOf(b));
    std::copy(newHighs.begin(), newHighs.begin() + columnCount(), highsOf(b));
}

void CTrendBuckets::insertAfter(int b, const std::vector<Bucket>& more, const std::vector<double>& newLows,
                                const std::vector<double>& newHighs)
{
    const size_t at = size_t(b) + 1;
    list.insert(list.begin() + qsizetype(at), more.begin(), more.end());
    // The cells of bucket b+1 begin at (b+1) times the column count. newLows and newHighs must
    // hold columnCount values per inserted bucket, in bucket order, or the three stores fall out
    // of step.
    const size_t cells = at * size_t(columnCount());
    lows.insert(lows.begin() + qsizetype(cells), newLows.begin(), newLows.end());
    highs.insert(highs.begin() + qsizetype(cells), newHighs.begin(), newHighs.end());
}

void CTrendBuckets::removeLast()
{
    if (list.empty())
        return;
    list.pop_back();
    lows.resize(lows.size() - size_t(columnCount()));
    highs.resize(highs.size() - size_t(columnCount()));
}

void CTrendBuckets::mergePairs()
{
    const size_t columns = size_t(columnCount());
    std::vector<Bucket> joined;
    std::vector<double> joinedLows;
    std::vector<double> joinedHighs;
    joined.reserve(list.size() / 2 + 1);
    // Buckets 2k and 2k+1 become bucket k; with an odd count the last one stays alone, so 5
    // buckets become 3.
    for (size_t b = 0; b < list.size(); b += 2) {
        // The joined bucket keeps the first one's startRowid even when that bucket is empty, so
        // its range still begins where the pair's did.
        Bucket bucket = list[b];
        const double* low = &lows[b * columns];
        const double* high = &highs[b * columns];
        joinedLows.insert(joinedLows.end(), low, low + columns);
        joinedHighs.insert(joinedHighs.end(), high, high + columns);
        if (b + 1 < list.size()) {
            const Bucket& next = list[b + 1];
            // An empty second bucket adds nothing, not even its NaN lows and highs.
            if (next.records > 0) {
                if (bucket.records == 0) {
                    bucket.firstKey = next.firstKey;
                    bucket.firstTime = next.firstTime;
                    bucket.ordered = next.ordered;
                } else {
                    // The join is ordered only if both halves are and the first ends no later than
                    // the second begins.
                    bucket.ordered = bucket.ordered && next.ordered
                                     && SqlTimeValue::compare(bucket.lastTime, next.firstTime) <= 0;
                }
                bucket.lastTime = next.lastTime;
                bucket.records += next.records;
                // fmin and fmax pass over the NaN of a bucket without records.
                double* joinedLow = &joinedLows[joinedLows.size() - columns];
                double* joinedHigh = &joinedHighs[joinedHighs.size() - columns];
                for (size_t c = 0; c < columns; ++c) {
                    joinedLow[c] = std::fmin(joinedLow[c], lows[(b + 1) * columns + c]);
                    joinedHigh[c] = std::fmax(joinedHigh[c], highs[(b + 1) * columns + c]);
                }
            }
        }
        joined.push_back(std::move(bucket));
    }
    list = std::move(joined);
    lows = std::move(joinedLows);
    highs = std::move(joinedHighs);
    size *= 2;
    recount();
}

CTrendBuckets CTrendBuckets::withColumns(const QStringList& chosen) const
{
    CTrendBuckets picked;
    picked.reset(chosen, size, msTimes);
    picked.list = list;
    const size_t from = size_t(columnCount());
    const size_t to = size_t(chosen.size());
    picked.lows.resize(list.size() * to);
    picked.highs.resize(list.size() * to);
    for (size_t c = 0; c < to; ++c) {
        const size_t source = size_t(valueColumns.indexOf(chosen[qsizetype(c)]));
        for (size_t b = 0; b < list.size(); ++b) {
            picked.lows[b * to + c] = lows[b * from + source];
            picked.highs[b * to + c] = highs[b * from + source];
        }
    }
    picked.recount();
    return picked;
}

void CTrendBuckets::recount()
{
    // ordinals[b] counts the records of buckets 0 to b-1; with records {3,0,2} it becomes
    // {0,3,3,5}.
    ordinals.assign(list.size() + 1, 0);
    ordered = true;
    const Bucket* previous = nullptr;
    for (size_t b = 0; b < list.size(); ++b) {
        const Bucket& bucket = list[b];
        ordinals[b + 1] = ordinals[b] + bucket.records;
        if (bucket.records == 0)
            continue;
        // previous is the last bucket that held records, so an empty bucket between two others
        // neither hides nor causes a step back in time.
        if (!bucket.ordered || (previous && SqlTimeValue::compare(previous->lastTime, bucket.firstTime) > 0))
            ordered = false;
        previous = &bucket;
    }
    records = ordinals.back();
}

int CTrendBuckets::bucketAtOrdinal(qint64 ordinal) const
{
    if (list.empty())
        return -1;
    // The last bucket whose first ordinal is at or before the ordinal;
    // empty buckets share their ordinal with the next, which holds it.
    const auto after = std::upper_bound(ordinals.begin(), ordinals.end() - 1, ordinal);
    // The search leaves out the final total, so an ordinal at or past recordCount lands on the
    // last bucket and a negative one on bucket 0. With {0,3,3,5}, ordinal 3 gives bucket 2, past
    // the empty bucket 1.
    int b = std::max(0, int(after - ordinals.begin()) - 1);
    while (b + 1 < bucketCount() && list[size_t(b)].records == 0 && ordinals[size_t(b) + 1] <= ordinal)
        ++b;
    return b;
}

int CTrendBuckets::bucketOfRowid(qint64 rowid) const
{
    if (list.empty())
        return -1;
    // Takes the last bucket whose startRowid is at or below rowid; a rowid below the first start
    // gives bucket 0, which owns everything below the second bucket.
    const auto after = std::upper_bound(list.begin(), list.end(), rowid,
                                        [](qint64 r, const Bucket& bucket) { return r < bucket.startRowid; });
    return std::max(0, int(after - list.begin()) - 1);
}

QString CTrendBuckets::timeText(const SqlTimeValue& time) const
{
    const QString text = time.text();
    return msTimes ? CDataOperator::msToTimeText(text) : text;
}

QString CTrendBuckets::firstTimeText(int b) const
{
    return timeText(list[size_t(b)].firstTime);
}

QString CTrendBuckets::lastTimeText(int b) const
{
    return timeText(list[size_t(b)].lastTime);
}

QString CTrendBuckets::valueText(double value)
{
    if (std::isnan(value))
        return QString();
    // The ! flag with 15 significant digits matches how SQLite turns a REAL into text, so 12
    // prints as "12.0". The buffer comes from SQLite and must go back through sqlite3_free.
    char* text = sqlite3_mprintf("%!.15g", value);
    const QString result = QString::fromUtf8(text);
    sqlite3_free(text);
    return result;
}
