#pragma once
#include "util/Result.h"

#include <QString>
#include <QStringList>

class QWidget;

// The offer at start-up for a file a run left changed without an answer
// (it crashed, or ended with the question unanswered).
namespace recoverjournal {

// Names the file of the journal at `journalPath` and asks: keep the changes
// or undo them (by the journal, newest first, as closing does). Answered,
// the journal and its safety copy go, and the result is true. Esc leaves
// both for the next start (false); so does an undo the user gives up on.
bool offer(const QString& journalPath, QWidget* owner);

// Says why an undo took nothing back: the records others changed since
// (a Conflict), or what failed.
void tellUndoFailed(QWidget* owner, const Result& undone, const QStringList& conflicting);

} // namespace recoverjournal
