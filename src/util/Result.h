#pragma once
#include <QString>

// How a core operation ended, in one shape for every operation: a typed
// code the caller can switch on, the file at fault and the cause in plain
// words. The window turns the code into its language text and shows the
// cause under it; the command line prints "vantrel-cli: FILE: cause". The
// core never picks a message for the user: it only says what happened.
//
// Codes name what went wrong, not which operation failed, so a caller can
// tell a locked file from a damaged one whatever it was doing. Add a code
// when a caller needs to act differently on a new kind of failure, not for
// a new wording (that is the cause's job).
enum class ResultCode {
    Ok,
    // The user (or an interrupt) stopped it; whatever it had begun to
    // write is gone again, and nothing else changed.
    Cancelled,
    // Nothing at the path, or a folder where a file was meant.
    NoSuchFile,
    // Not an SQLite database, or one SQLite calls damaged.
    NotADatabase,
    // Another program holds the file locked past the busy timeout.
    Locked,
    // A database, but none of the tables a data-record file has.
    NotADataFile,
    // The file has no records (to show, export, analyse).
    NoRecords,
    // No record lies in the range asked for.
    NoneInRange,
    // Reading failed part-way (an I/O error, a page that cannot be read).
    CannotRead,
    // The output cannot be created or written (a read-only folder, a full
    // disk, a closed pipe).
    CannotWrite,
    // The output would overwrite the input.
    OutputIsInput,
    // The input's contents are malformed (a broken CSV record, a NUL byte,
    // a value out of range); the cause names the place.
    BadInput,
    // A record changed under an edit or an undo (another program or
    // window wrote it since).
    Conflict,
    // Anything else; the cause says what.
    Failed,
};

struct Result {
    ResultCode code = ResultCode::Ok;
    // The file at fault (input or output), as the user named it.
    QString file;
    // What went wrong, in plain words, lower case, no full stop: "the
    // disk is full", "record 12 has 5 fields where the header has 4".
    QString cause;

    bool ok() const { return code == ResultCode::Ok; }
    bool cancelled() const { return code == ResultCode::Cancelled; }
    explicit operator bool() const { return ok(); }

    static Result success() { return {}; }
    static Result failure(ResultCode code, const QString& file, const QString& cause)
    {
        return {code, file, cause};
    }
    static Result cancel() { return {ResultCode::Cancelled, QString(), QStringLiteral("cancelled")}; }
};
