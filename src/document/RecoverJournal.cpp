/*
 * Handles a journal left by an earlier run. It reads the journal's header and changes, then asks
 * the user whether to keep or undo them. On undo it applies undoChanges to the data file the
 * header names, and after a failed undo it asks the question again. Once an answer succeeds, the
 * journal and its safety copy are both removed; an answer that is neither button leaves both in
 * place.
 */
#include "document/RecoverJournal.h"

#include "store/CChangeJournal.h"
#include "store/CppSQLite3.h"
#include "store/UndoChanges.h"
#include "docview/MessageSeam.h"
#include "util/Log.h"
#include "i18n/LangKeys.h"
#include "i18n/LangText.h"

#include <QDir>
#include <QFile>

namespace recoverjournal {
namespace {

constexpr char unit[] = "EditWnd/VantrelDoc";

QString info(int key)
{
    return langText(langkeys::InfoDlg, key);
}

// Undoes the journal's changes on the file; the result says why not.
Result undo(const CChangeJournal::Header& header, const std::vector<RecordChange>& changes, QStringList& conflicting)
{
    // The file's presence is checked first, so its absence gets its own code rather than an open
    // error.
    if (!QFile::exists(header.dataFile))
        return Result::failure(ResultCode::NoSuchFile, header.dataFile, QStringLiteral("the file is no longer there"));
    CppSQLite3DB db;
    try {
        db.open(header.dataFile);
    } catch (const CppSQLite3Exception& e) {
        return Result::failure(ResultCode::NotADatabase, header.dataFile, e.message());
    }
    return undoChanges(db.handle(), header.dataFile, changes, &conflicting);
}

} // namespace

bool offer(const QString& journalPath, QWidget* owner)
{
    CChangeJournal::Header header;
    std::vector<RecordChange> changes;
    const Result read = CChangeJournal::read(journalPath, header, changes);
    // The safety copy is the journal path with the journal suffix cut off: for a suffix of n
    // characters, the last n characters go.
    const QString copy = journalPath.chopped(CChangeJournal::suffix().size());
    // The header's data-file path is known only after a good read, so an unreadable journal is
    // named by its own path.
    const QString question = info(langkeys::InfoDlgKey::Recovery) + u'\n'
        + QDir::toNativeSeparators(read ? header.dataFile : journalPath) + QStringLiteral("\n\n")
        + info(langkeys::InfoDlgKey::KeepOrUndo);
    for (;;) {
        const uilib::MessageAnswer answer = uilib::askChoice(owner, question, info(langkeys::InfoDlgKey::KeepButton),
                                                             info(langkeys::InfoDlgKey::UndoButton));
        // Any answer other than the two buttons, such as Esc or closing the question, returns
        // false and keeps both files.
        if (answer != uilib::MessageAnswer::First && answer != uilib::MessageAnswer::Second)
            return false;
        if (answer == uilib::MessageAnswer::Second) {
            QStringList conflicting;
            // A journal that failed to read is not undone; its read result is reported as the
            // failure, so the user can only keep or escape.
            const Result undone = read ? undo(header, changes, conflicting) : read;
            if (!undone) {
                VLOG_ERROR(unit, QStringLiteral("Undo changes failed: %1 .").arg(undone.cause));
                tellUndoFailed(owner, undone, conflicting);
                // A failed undo leads back to the question instead of returning.
                continue;
            }
        }
        // The safety copy goes only now, with the answer given.
        QFile::remove(journalPath);
        QFile::remove(copy);
        return true;
    }
}

void tellUndoFailed(QWidget* owner, const Result& undone, const QStringList& conflicting)
{
    if (undone.code == ResultCode::Conflict)
        uilib::showMessage(owner, info(langkeys::InfoDlgKey::UndoConflict) + u'\n' + conflicting.join(QStringLiteral(", ")));
    else
        uilib::showMessageWithDetail(owner, info(langkeys::InfoDlgKey::UndoFailed),
                                     undone.file + QStringLiteral(": ") + undone.cause);
}

} // namespace recoverjournal
