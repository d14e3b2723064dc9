#pragma once
#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <optional>
#include <utility>
#include <vector>

// One value as SQLite stores it, with its type: what a cell held before a
// change has to come back exactly (an INTEGER as an INTEGER, a REAL to the
// last bit, TEXT byte for byte), not as the text the grid showed.
struct StoredValue {
    int type = SQLITE_NULL; // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes; // TEXT as SQLite's UTF-8 bytes, BLOB as they are

    static StoredValue ofInteger(qint64 value);
    static StoredValue ofText(const QString& text);
    // Column i of the row `statement` stands on. Read before any text of
    // the same column is asked for, which would convert it.
    static StoredValue fromColumn(sqlite3_stmt* statement, int i);
    // Binds the value as parameter n, with its own type.
    int bind(sqlite3_stmt* statement, int n) const;

    // The value in a few words for a message: the number, or the text.
    QString display() const;

    // Text of the journal: "i:12", "r:0.10000000000000001", "t:text",
    // "x:<hex>" for TEXT that is not valid UTF-8, "b:<hex>" for a BLOB,
    // null for NULL. REALs are written with 17 digits, which reads back to
    // the same double.
    QJsonValue toJson() const;
    static std::optional<StoredValue> fromJson(const QJsonValue& value);

    bool operator==(const StoredValue&) const = default;
};

// One change a window made to one record, as the change journal keeps it:
// enough to take it back, and to see whether the record still holds what
// the change left in it.
struct RecordChange {
    enum Kind { Updated, Added, Deleted };
    Kind kind = Updated;
    QString table;
    // What names the record: its rowid where the table has one, else the
    // table's primary key columns (or the key column). For an update or an
    // add: as the record is after the change; for a delete: as it was.
    std::vector<std::pair<QString, StoredValue>> where;
    // `where` is the rowid alone (a record deleted and put back may get
    // another rowid; the primary key of a table without rowid stays).
    bool whereIsRowid = false;
    // The record's key (first column), to name it to the user.
    StoredValue key;
    // Updated: the one column changed. Added and Deleted: every column of
    // the table, in table order.
    QStringList columns;
    // Updated: the old value; Deleted: every value; Added: none.
    std::vector<StoredValue> before;
    // Updated: the new value as stored; Added: every value; Deleted: none.
    std::vector<StoredValue> after;

    QByteArray toJsonLine() const;
    // Nothing for a line that is not a whole change (a line cut short when
    // the program died while writing it).
    static std::optional<RecordChange> fromJsonLine(const QByteArray& line);

    bool operator==(const RecordChange&) const = default;
};
