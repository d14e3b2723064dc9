#pragma once
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What kind of records a data-record file holds, decided once at open.
enum DataFileKind {
    UnknownFile = 0,  // no file opened yet
    SampleData = 1,   // a DataGrpData table exists
    AlarmData = 2,    // AlarmTable or AlarmTextTable exists
    OperationLog = 5, // anything else
};

// One record of a page: its key (the first column read as a 64-bit
// integer, so a text key reads 0), the rowid that names it in the table
// when the table has one, and the texts of the columns after the key.
struct PageRecord {
    qint64 key = 0;
    std::optional<qint64> rowid;
    QStringList cells;

    bool operator==(const PageRecord&) const = default;
};

// One page of the shown table. `columns` are the column names in table order
// without ullTime, the key column first (alarm files: the side table's
// columns from its second on appended). `records` are in key order; records
// that share a key (a RecordNo numbered twice after a panel restart, an
// imported file whose keys are text) keep the table's order among
// themselves, and every one of them is there. Time cells are already
// record time text.
struct RecordPage {
    QStringList columns;
    std::vector<PageRecord> records;

    // Position of the first record with `key`, or -1.
    int indexOfKey(qint64 key) const
    {
        for (size_t i = 0; i < records.size(); ++i)
            if (records[i].key == key)
                return int(i);
        return -1;
    }
};
