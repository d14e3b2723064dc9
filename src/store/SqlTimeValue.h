#pragma once
#include <QString>

#include <string>

#include <sqlite3.h>

// One time cell as SQLite holds and orders it: its storage class and value.
// The overview's scan keeps the first and last time of every bucket this
// way, to tell whether the times of a file never decrease in rowid order -
// in the order SQLite itself compares them, since that is the order in
// which a query's "CollectTime between ? and ?" finds them.
struct SqlTimeValue {
    enum Kind : unsigned char { Null, Integer, Real, Text, Blob };

    Kind kind = Null;
    qint64 integer = 0;
    double real = 0;
    std::string bytes; // Text (UTF-8) and Blob

    // Column `i` of the row `statement` stands on. `bytes` keeps its
    // capacity, so a reader that takes every row of a table into the same
    // value allocates once.
    void take(sqlite3_stmt* statement, int i);

    // SQLite's order of two values with the BINARY collation: NULL before
    // numbers (INTEGER and REAL compared by value), numbers before text,
    // text (bytewise) before blobs. <0, 0 or >0.
    static int compare(const SqlTimeValue& a, const SqlTimeValue& b);

    // The value as the page read gives it (sqlite3_column_text), so that
    // the store's msToTimeText reads a millisecond value the same way.
    QString text() const;
};
