#pragma once
#include "store/RecordChange.h"
#include "util/Result.h"

#include <QStringList>

#include <sqlite3.h>

#include <vector>

// Takes `changes` (oldest first, as a journal holds them) back in the
// data-record file open on `db`: newest first, in one transaction, so the
// file's records end as they were before the first change while records
// other programs and windows wrote meanwhile stay as they are.
//
// Each record must still hold what the change left in it. Where another
// program or window has changed it since, nothing is taken back: the
// transaction rolls back, the result is ResultCode::Conflict and
// `conflicting` gets the keys of those records. A record someone else has
// deleted since keeps nothing of the change, and is left deleted. A change
// the file never took (the program died before its COMMIT) is passed over.
// A deleted record comes back under its own rowid, or under a new one when
// another record has taken its rowid since (an appending writer reuses the
// rowid of a deleted last record); where that breaks a key (the rowid is
// the key column), it is a conflict.
//
// `file` names the file in the result.
Result undoChanges(sqlite3* db, const QString& file, const std::vector<RecordChange>& changes,
                   QStringList* conflicting = nullptr);
