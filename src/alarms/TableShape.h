#pragma once
#include <QString>
#include <QStringList>

#include <optional>

#include <sqlite3.h>

// What a pass over a table needs to know of it before it reads: its column
// names in table order, whether its first column is its rowid (an INTEGER
// PRIMARY KEY of a rowid table, so ranges of keys are b-tree seeks and key
// order costs nothing), and a name that reaches its rowid. Each function
// returns SQLITE_OK or the code SQLite failed with.
struct TableShape {
    QStringList columns;
    bool keyIsRowid = false;
    // rowid, _rowid_ or oid, whichever of `candidates` no column shadows;
    // empty for a table without rowid.
    QString rowid;

    int read(sqlite3* db, const QString& table, const QStringList& candidates);

    static int tableExists(sqlite3* db, const QString& table, bool& exists);
    // The first value of `column` that is neither NULL nor empty, as text.
    static int firstValue(sqlite3* db, const QString& table, const QString& column, std::optional<QString>& value);
};
