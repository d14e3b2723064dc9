#pragma once
#include "util/Result.h"

#include <QString>

#include <sqlite3.h>

// Copies the database open on `source` to a new file at `target` (built
// under a temporary name and renamed into place) with SQLite's online
// backup: one consistent state of the file, records committed to its -wal
// included, while other programs go on writing. A plain copy of the main
// file leaves out what sits in the -wal and may catch a write halfway.
//
// The copy is kept beside the change journal as a last resort; nothing
// ever copies it back over the file (that would throw away what other
// programs wrote since).
Result takeSafetyCopy(sqlite3* source, const QString& target);
