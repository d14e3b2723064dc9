#pragma once
#include "store/CppSQLite3.h"

#include <QString>

#include <optional>

// Finds records by their time by bisection on the rowid, for a table whose
// times never decrease in rowid order and hold no NULL (what a panel
// writes; the overview's scan tells whether a file is such a file). Each
// probe is one seek of the table's b-tree: about 25 of them find a moment
// among 20 million records, where a query by time alone reads them all.
//
// A probe asks SQLite the same question the query by time asks every
// record ("CollectTime >= ?" with the same bound text), so the conversions
// and the collation are SQLite's own, and a bisection finds exactly the
// records the query would: where the times are ordered, the records that
// answer yes follow all those that answer no.
class CTimeSearch
{
public:
    // Throws CppSQLite3Exception as the access layer does.
    CTimeSearch(CppSQLite3DB& db, const QString& table, const QString& rowid, const QString& timeColumn);

    // The first record, in rowid order, whose time is at or after `bound`
    // (time >= bound), or none.
    std::optional<qint64> firstAtOrAfter(const QString& bound) { return firstWhere(AtOrAfter, bound); }
    // The first record whose time is after `bound` (not time <= bound).
    std::optional<qint64> firstAfter(const QString& bound) { return firstWhere(After, bound); }

    // Probes made so far (each one seek).
    int probes() const { return probeCount; }

private:
    enum Test { AtOrAfter, After };
    std::optional<qint64> firstWhere(Test test, const QString& bound);
    // The first record with rowid >= `from`, and whether it passes.
    std::optional<std::pair<qint64, bool>> probe(Test test, const QString& bound, qint64 from);

    CppSQLite3DB& db;
    QString table;
    QString rowid;
    QString time;
    CppSQLite3Statement statements[2];
    int probeCount = 0;
};
