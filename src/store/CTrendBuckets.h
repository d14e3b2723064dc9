#pragma once
#include "store/SqlTimeValue.h"

#include <QString>
#include <QStringList>

#include <vector>

// The whole file at a glance: the shown table cut into buckets of
// consecutive records (in rowid order, the order of the pages), and per
// bucket its first record's key and time, its last time, and per value
// column the lowest and the highest value. About 2000 buckets describe a
// file of any length in a few hundred kilobytes, and the highest value of
// a bucket keeps a single spike among millions of records.
//
// A bucket owns a range of rowids, fixed when the scan laid the buckets
// out: the first bucket everything below the second's start, the last
// everything from its start on. An edit, an add or a delete changes only
// the bucket whose range holds the record, so only that one is read again
// (CTrendScan::refresh); the others keep their numbers.
class CTrendBuckets
{
public:
    struct Bucket {
        qint64 startRowid = 0; // where its range of rowids begins
        qint64 records = 0;    // records in it now (0 after deleting them all)
        qint64 firstKey = 0;   // key of its first record, read as the page reads keys
        SqlTimeValue firstTime;
        SqlTimeValue lastTime;
        // Its times never decrease from record to record and none is NULL.
        bool ordered = true;
    };

    // Starts over with no buckets, for `valueColumns` columns and buckets
    // of `size` records.
    void reset(const QStringList& valueColumns, qint64 size, bool millisecondTimes);
    // Appends a bucket; its lows and highs start as NaN (no value yet).
    Bucket& append(qint64 startRowid);
    // Bucket b is read again: its numbers are replaced by `with`, `lows`
    // and `highs`.
    void replace(int b, const Bucket& with, const std::vector<double>& lows, const std::vector<double>& highs);
    // Bucket b is followed by `more` buckets (the last bucket grew by adds
    // past its size and was cut into buckets of its size).
    void insertAfter(int b, const std::vector<Bucket>& more, const std::vector<double>& lows,
                     const std::vector<double>& highs);
    // Drops the last bucket (a pass that goes on with it takes it back up).
    void removeLast();
    // Joins buckets two by two into buckets of twice the size: a file that
    // grew by appends to many times the records its buckets were laid out
    // for keeps about as many buckets as a fresh pass would give it.
    void mergePairs();
    // The same buckets with only `chosen` of the value columns, in that
    // order; each must be one of columns().
    CTrendBuckets withColumns(const QStringList& chosen) const;
    // Brings the record ordinals and the order of the times up to date after
    // the buckets changed. The scan and refresh call it.
    void recount();

    const QStringList& columns() const { return valueColumns; }
    qint64 bucketSize() const { return size; }
    bool millisecondTimes() const { return msTimes; }
    int bucketCount() const { return int(list.size()); }
    bool isEmpty() const { return list.empty(); }
    const Bucket& bucket(int b) const { return list[size_t(b)]; }
    // NaN for a bucket that holds no record.
    double low(int b, int column) const { return lows[size_t(b) * size_t(columnCount()) + size_t(column)]; }
    double high(int b, int column) const { return highs[size_t(b) * size_t(columnCount()) + size_t(column)]; }
    // Pointers, not &lows[...]: a file of only key and time columns has no
    // value column, and indexing its empty vectors is undefined.
    double* lowsOf(int b) { return lows.data() + size_t(b) * size_t(columnCount()); }
    double* highsOf(int b) { return highs.data() + size_t(b) * size_t(columnCount()); }
    int columnCount() const { return int(valueColumns.size()); }

    qint64 recordCount() const { return records; }
    // Records before bucket b, in rowid order: the ordinal of its first
    // record. b = bucketCount() gives recordCount().
    qint64 firstOrdinal(int b) const { return ordinals[size_t(b)]; }
    // The bucket that holds the record of ordinal `ordinal` (clamped to the
    // buckets there are); -1 when there are none.
    int bucketAtOrdinal(qint64 ordinal) const;
    // The bucket whose range of rowids holds `rowid`; -1 when there are none.
    int bucketOfRowid(qint64 rowid) const;
    // Whether the file's times never decrease in rowid order: every
    // bucket's do, and each bucket begins no earlier than the one before
    // ended. Empty buckets are passed over.
    bool timesOrdered() const { return ordered; }

    // First and last time of bucket b as the grid shows times (record time
    // text, millisecond times turned into it).
    QString firstTimeText(int b) const;
    QString lastTimeText(int b) const;
    // The same for any time value of the file.
    QString timeText(const SqlTimeValue& time) const;
    // A lowest or highest value as SQLite writes a REAL ("12.0", "1.5e+20"),
    // so that it compares with what the sqlite3 shell prints for the same
    // min() and max(); empty for NaN (a bucket that holds no record).
    static QString valueText(double value);

private:
    QStringList valueColumns;
    qint64 size = 1;
    bool msTimes = false;
    std::vector<Bucket> list;
    std::vector<double> lows;
    std::vector<double> highs;
    std::vector<qint64> ordinals{0};
    qint64 records = 0;
    bool ordered = true;
};
