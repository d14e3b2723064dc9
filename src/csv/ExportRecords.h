#pragma once
#include "csv/CsvResult.h"
#include "store/RecordPage.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <string>
#include <vector>

class CDataOperator;

// The records an export writes, as UTF-8 texts, for every output format
// alike: the record key in decimal, then each shown cell as the grid shows
// it (time cells as record time text, a line feed at the very end dropped,
// the alarm ID replaced by its text where the view knows one). CSV and
// Excel exports take their records from here, so both hold the same
// records in the same order.
namespace ExportRecords {

// Alarm ID text -> alarm text in the language the report shows.
using AlarmTextMap = std::map<QString, QString>;

// One record: the key first, then the cells in column order.
using Fields = std::vector<std::string>;
// Takes one record; false stops the walk (the sink remembers why).
using RecordSink = std::function<bool(const Fields&)>;

// The column names as UTF-8.
Fields header(const QStringList& columns);

// The records of one page in page order. False when the sink stopped.
bool forEachOfPage(const RecordPage& page, const AlarmTextMap& alarmTexts, const RecordSink& sink);

struct WalkResult {
    enum Status { Done, Stopped, Cancelled, ReadFailed };
    Status status = Done;
    QString detail; // what could not be read
};

// Every record of the store, page after page as the page read cuts them
// (`progress` is called after each page with pages done and the page
// count; false cancels). The store's own page, the one the window shows,
// stays as it was. A page that cannot be read fails the walk: a file that
// claims to hold every record must not have a gap. The file is read on a
// thread of its own, a few thousand records ahead; `sink` and `progress`
// are called on the caller's thread, and the reading has stopped when
// this returns.
WalkResult forEachRecord(CDataOperator& store, const AlarmTextMap& alarmTexts, const RecordSink& sink,
                         const CsvProgress& progress = {});

} // namespace ExportRecords
