/*
 * Wraps SQLite's UTF-16 C interface in three objects: CppSQLite3DB owns the connection and
 * compiles SQL, CppSQLite3Statement owns a compiled statement for binding and running it, and
 * CppSQLite3Query is a cursor over one statement's rows that owns the statement only when
 * CppSQLite3DB::query made it. Copying a statement or a cursor hands its statement to the target
 * and clears the source, so the object left holding it is the one that finalizes it. Each failure
 * becomes a CppSQLite3Exception whose code comes from the reset or finalize after a failed step
 * and whose text is the connection's UTF-16 message. Free helpers name and describe result codes
 * and quote SQL names and literals.
 */
#include "store/CppSQLite3.h"

#include <cstdlib>

namespace {

// The message is copied at once, because the next call on the connection replaces it; a missing
// handle gives a null QString.
QString errorText(sqlite3* db)
{
    if (!db)
        return QString();
    const void* msg = sqlite3_errmsg16(db);
    return msg ? QString::fromUtf16(static_cast<const char16_t*>(msg)) : QString();
}

const char16_t* sqlText(const QString& sql)
{
    // Hands SQLite the QString's own UTF-16 buffer, which stays valid only while `sql` lives
    // unchanged, so the call that uses it must finish first.
    return reinterpret_cast<const char16_t*>(sql.utf16());
}

// _wtoi: optional blanks and sign, then leading decimal digits; anything
// else gives 0.
int wtoi(const char16_t* s)
{
    // Worked: " -42x" skips the blank, takes the sign and the digits and gives -42; "x12" gives 0;
    // a null pointer gives 0.
    if (!s)
        return 0;
    while (*s == u' ' || *s == u'\t' || *s == u'\n' || *s == u'\r')
        ++s;
    bool negative = false;
    if (*s == u'-' || *s == u'+')
        negative = *s++ == u'-';
    long long v = 0;
    for (; *s >= u'0' && *s <= u'9'; ++s) {
        v = v * 10 + (*s - u'0');
        // The value is capped at 2^31 while digits are read, so a long run of digits cannot
        // overflow; after the sign, "-99999999999" gives -2147483648 and "99999999999" gives
        // 2147483647.
        if (v > 0x7FFFFFFFLL + 1)
            v = 0x7FFFFFFFLL + 1;
    }
    v = negative ? -v : v;
    if (v > 0x7FFFFFFFLL)
        v = 0x7FFFFFFFLL;
    return int(v);
}

} // namespace

int defaultBusyTimeoutMs()
{
    // The environment is read once, on the first call, and the value is kept for the process; a
    // later change to the variable has no effect.
    static const int ms = [] {
        bool ok = false;
        const int value = qEnvironmentVariableIntValue("VANTREL_BUSY_TIMEOUT_MS", &ok);
        // An unset, non-numeric or negative value falls back to the default: "250" gives 250 ms,
        // while "-5" gives CPPSQLITE_DEFAULT_BUSY_TIMEOUT_MS.
        return ok && value >= 0 ? value : CPPSQLITE_DEFAULT_BUSY_TIMEOUT_MS;
    }();
    return ms;
}

QString describeSqliteCode(int code)
{
    // Masking keeps the primary code of an extended one: 261 & 0xFF is 5, SQLITE_BUSY, so every
    // busy or locked variant reads the same.
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return QStringLiteral("the file is locked by another program");
    case SQLITE_CORRUPT: return QStringLiteral("the file is damaged");
    case SQLITE_NOTADB: return QStringLiteral("not a data-record file (not an SQLite database)");
    case SQLITE_FULL: return QStringLiteral("the disk is full");
    default: return QString();
    }
}

const char* cppSQLite3CodeName(int code)
{
    // Entry n names primary code n, from 0 to 28.
    static const char* const primary[] = {
        "SQLITE_OK",       "SQLITE_ERROR",    "SQLITE_INTERNAL", "SQLITE_PERM",
        "SQLITE_ABORT",    "SQLITE_BUSY",     "SQLITE_LOCKED",   "SQLITE_NOMEM",
        "SQLITE_READONLY", "SQLITE_INTERRUPT", "SQLITE_IOERR",   "SQLITE_CORRUPT",
        "SQLITE_NOTFOUND", "SQLITE_FULL",     "SQLITE_CANTOPEN", "SQLITE_PROTOCOL",
        "SQLITE_EMPTY",    "SQLITE_SCHEMA",   "SQLITE_TOOBIG",   "SQLITE_CONSTRAINT",
        "SQLITE_MISMATCH", "SQLITE_MISUSE",   "SQLITE_NOLFS",    "SQLITE_AUTH",
        "SQLITE_FORMAT",   "SQLITE_RANGE",    "SQLITE_NOTADB",   "SQLITE_NOTICE",
        "SQLITE_WARNING"};
    // 26 (not a database) is what a user meets most after a locked file;
    // "UNKNOWN_ERROR[26]" told them nothing.
    if (code >= 0 && code <= 28)
        return primary[code];
    // Codes outside 0..28 are not masked here, so an extended code such as 261 falls to the
    // default name.
    switch (code) {
    case 100: return "SQLITE_ROW";
    case 101: return "SQLITE_DONE";
    case CPPSQLITE_ERROR: return "CPPSQLITE_ERROR";
    default: return "UNKNOWN_ERROR";
    }
}

QString quoteIdentifier(const QString& name)
{
    QString quoted = name;
    // Worked: a"b becomes "a""b", which SQLite reads back as the name a"b.
    quoted.replace(u'"', QLatin1String("\"\""));
    return u'"' + quoted + u'"';
}

QString quoteLiteral(const QString& value)
{
    QString quoted = value;
    // Worked: it's becomes 'it''s'.
    quoted.replace(u'\'', QLatin1String("''"));
    return u'\'' + quoted + u'\'';
}

// ---- exception ---------------------------------------------------------------

CppSQLite3Exception::CppSQLite3Exception(int code, const QString& text)
    : errorCode(code),
      errorMessage(QStringLiteral("%1[%2]: %3")
                       .arg(QLatin1String(cppSQLite3CodeName(code)))
                       .arg(code)
                       .arg(text))
{
}

// ---- cursor ------------------------------------------------------------------

CppSQLite3Query::CppSQLite3Query(sqlite3* db_, sqlite3_stmt* stmt_, bool atEnd_, bool owns)
    : db(db_), stmt(stmt_), endFlag(atEnd_), columns(sqlite3_column_count(stmt_)), ownsStatement(owns)
{
}

// The source is const, but its fields are mutable, which lets the copy clear the source's
// statement; the source then throws the null-statement error on any use.
CppSQLite3Query::CppSQLite3Query(const CppSQLite3Query& other)
    : db(other.db), stmt(other.stmt), endFlag(other.endFlag), columns(other.columns),
      ownsStatement(other.ownsStatement)
{
    other.stmt = nullptr;
}

CppSQLite3Query& CppSQLite3Query::operator=(const CppSQLite3Query& other)
{
    // Without this check, assigning a cursor to itself would finalize the statement it then keeps.
    if (this == &other)
        return *this;
    // The statement this cursor owned goes first; its finalize error is
    // of no use to anyone here.
    if (stmt && ownsStatement)
        sqlite3_finalize(stmt);
    db = other.db;
    stmt = other.stmt;
    endFlag = other.endFlag;
    columns = other.columns;
    ownsStatement = other.ownsStatement;
    other.stmt = nullptr;
    return *this;
}

CppSQLite3Query::~CppSQLite3Query()
{
    // No exception may leave a destructor: a finalize error is dropped.
    if (stmt && ownsStatement)
        sqlite3_finalize(stmt);
}

void CppSQLite3Query::checkStatement() const
{
    if (!stmt)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, QStringLiteral("Null Virtual Machine pointer"));
}

void CppSQLite3Query::checkIndex(int i) const
{
    checkStatement();
    // Valid indexes run from 0 to columns-1, so for a statement without columns every index
    // throws.
    if (i < 0 || i > columns - 1)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, QStringLiteral("Invalid field index requested"));
}

bool CppSQLite3Query::atEnd() const
{
    checkStatement();
    return endFlag;
}

void CppSQLite3Query::next()
{
    checkStatement();
    const int rc = sqlite3_step(stmt);
    // Once SQLite reports no more rows the flag is set, and atEnd is what callers test before
    // reading.
    if (rc == SQLITE_DONE) {
        endFlag = true;
    } else if (rc == SQLITE_ROW) {
        // positioned on the next row
    } else {
        // The legacy step only says SQLITE_ERROR; finalize (or reset) tells
        // what went wrong. A cursor made by a statement's executeQuery does
        // not own the statement: finalizing it here would leave the
        // statement object to finalize it a second time, a double free that
        // one damaged record in a page was enough to reach. Resetting gives
        // the same code and leaves the statement to its owner.
        const int code = ownsStatement ? sqlite3_finalize(stmt) : sqlite3_reset(stmt);
        // With the statement cleared, the cursor is spent: any later call throws the
        // null-statement error instead of stepping a finalized or reset statement.
        stmt = nullptr;
        // The message is read after the finalize or reset, so it matches that code.
        throw CppSQLite3Exception(code, errorText(db));
    }
}

int CppSQLite3Query::columnCount() const
{
    checkStatement();
    // The count was taken once when the cursor was made, so no call into SQLite is needed.
    return columns;
}

QString CppSQLite3Query::columnName(int i) const
{
    checkIndex(i);
    const void* name = sqlite3_column_name16(stmt, i);
    return name ? QString::fromUtf16(static_cast<const char16_t*>(name)) : QString();
}

int CppSQLite3Query::columnIndex(const QString& name) const
{
    checkStatement();
    // Names are compared exactly, case included; when two columns share a name the first wins, and
    // no match throws rather than returning -1.
    for (int i = 0; i < columns; ++i) {
        const void* n = sqlite3_column_name16(stmt, i);
        if (n && QStringView(static_cast<const char16_t*>(n)) == name)
            return i;
    }
    throw CppSQLite3Exception(CPPSQLITE_ERROR, QStringLiteral("Invalid field name requested"));
}

int CppSQLite3Query::columnType(int i) const
{
    checkIndex(i);
    return sqlite3_column_type(stmt, i);
}

QString CppSQLite3Query::columnDeclType(int i) const
{
    checkIndex(i);
    const void* t = sqlite3_column_decltype16(stmt, i);
    return t ? QString::fromUtf16(static_cast<const char16_t*>(t)) : QString();
}

bool CppSQLite3Query::isNull(int i) const
{
    return columnType(i) == SQLITE_NULL;
}

QString CppSQLite3Query::text(int i) const
{
    return textOr(i, QString());
}

QString CppSQLite3Query::textOr(int i, const QString& defaultValue) const
{
    checkIndex(i);
    // Every cell of every page passes here: ask for the type only when the
    // text is missing, which is NULL or an empty blob.
    const void* t = sqlite3_column_text16(stmt, i);
    if (!t)
        return sqlite3_column_type(stmt, i) == SQLITE_NULL ? defaultValue : QStringLiteral("");
    // sqlite3_column_bytes16 counts bytes, so half of it is the number of UTF-16 units: 10 bytes
    // give 5.
    const int bytes = sqlite3_column_bytes16(stmt, i);
    // Inner NUL characters end the text, as the C string would.
    QString s(reinterpret_cast<const QChar*>(t), bytes / 2);
    // Worked: a cell holding a, b, NUL, c comes back as "ab".
    const qsizetype nul = s.indexOf(QChar(0));
    if (nul >= 0)
        s.truncate(nul);
    return s;
}

int CppSQLite3Query::intOr(int i, int defaultValue) const
{
    // isNull runs checkIndex first, so a bad index throws before SQLite is asked; NULL gives the
    // default and any other value goes through SQLite's own conversion.
    return isNull(i) ? defaultValue : sqlite3_column_int(stmt, i);
}

sqlite3_int64 CppSQLite3Query::int64Or(int i, sqlite3_int64 defaultValue) const
{
    return isNull(i) ? defaultValue : sqlite3_column_int64(stmt, i);
}

double CppSQLite3Query::doubleOr(int i, double defaultValue) const
{
    return isNull(i) ? defaultValue : sqlite3_column_double(stmt, i);
}

const void* CppSQLite3Query::blob(int i, int& length) const
{
    checkIndex(i);
    length = sqlite3_column_bytes16(stmt, i);
    return sqlite3_column_blob(stmt, i);
}

void CppSQLite3Query::release()
{
    // Only a cursor that owns its statement finalizes it; for a cursor made by executeQuery,
    // release does nothing.
    if (stmt && ownsStatement) {
        const int rc = sqlite3_finalize(stmt);
        // Cleared before the throw, so the destructor does not finalize the statement a second
        // time.
        stmt = nullptr;
        if (rc != SQLITE_OK)
            throw CppSQLite3Exception(rc, errorText(db));
    }
}

// ---- statement -----------------------------------------------------------------

CppSQLite3Statement::CppSQLite3Statement(sqlite3* db_, sqlite3_stmt* stmt_) : db(db_), stmt(stmt_) {}

CppSQLite3Statement::CppSQLite3Statement(const CppSQLite3Statement& other) : db(other.db), stmt(other.stmt)
{
    // The same hand-over as the cursor's: the source keeps no statement, so its destructor
    // finalizes nothing.
    other.stmt = nullptr;
}

CppSQLite3Statement& CppSQLite3Statement::operator=(const CppSQLite3Statement& other)
{
    if (this == &other)
        return *this;
    if (stmt)
        sqlite3_finalize(stmt);
    db = other.db;
    stmt = other.stmt;
    other.stmt = nullptr;
    return *this;
}

CppSQLite3Statement::~CppSQLite3Statement()
{
    if (stmt)
        sqlite3_finalize(stmt);
}

void CppSQLite3Statement::checkStatement() const
{
    if (!stmt)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, QStringLiteral("Null Virtual Machine pointer"));
}

void CppSQLite3Statement::checkDatabase() const
{
    if (!db)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, QStringLiteral("Database not open"));
}

void CppSQLite3Statement::bindInt(int n, int value)
{
    checkStatement();
    const int rc = sqlite3_bind_int(stmt, n, value);
    if (rc != SQLITE_OK)
        throw CppSQLite3Exception(rc, QStringLiteral("Error binding int param"));
}

void CppSQLite3Statement::bindInt64(int n, sqlite3_int64 value)
{
    checkStatement();
    const int rc = sqlite3_bind_int64(stmt, n, value);
    if (rc != SQLITE_OK)
        throw CppSQLite3Exception(rc, QStringLiteral("Error binding int64 param"));
}

void CppSQLite3Statement::bindDouble(int n, double value)
{
    checkStatement();
    const int rc = sqlite3_bind_double(stmt, n, value);
    if (rc != SQLITE_OK)
        throw CppSQLite3Exception(rc, QStringLiteral("Error binding double param"));
}

void CppSQLite3Statement::bindText(int n, const QString& text)
{
    checkStatement();
    // A null QString binds as empty text, as an empty C string would.
    const char16_t* data = text.isNull() ? u"" : reinterpret_cast<const char16_t*>(text.utf16());
    // The length is given in bytes, two per UTF-16 unit; SQLITE_TRANSIENT makes SQLite copy the
    // text, so the QString may go before the statement runs. Parameters are numbered from 1.
    const int rc = sqlite3_bind_text16(stmt, n, data, int(text.size() * 2), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        throw CppSQLite3Exception(rc, QStringLiteral("Error binding string param"));
}

void CppSQLite3Statement::bindBlob(int n, const void* data, int length)
{
    checkStatement();
    // With SQLITE_TRANSIENT, the caller's buffer needs to live only for this call.
    const int rc = sqlite3_bind_blob(stmt, n, data, length, SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        throw CppSQLite3Exception(rc, QStringLiteral("Error binding blob param"));
}

void CppSQLite3Statement::bindNull(int n)
{
    checkStatement();
    const int rc = sqlite3_bind_null(stmt, n);
    if (rc != SQLITE_OK)
        throw CppSQLite3Exception(rc, QStringLiteral("Error binding NULL param"));
}

int CppSQLite3Statement::execute()
{
    checkDatabase();
    checkStatement();
    const int rc = sqlite3_step(stmt);
    int changes = 0;
    // The change count is read before the reset, on the same connection, and only when the step
    // finished.
    if (rc == SQLITE_DONE)
        changes = sqlite3_changes(db);
    // Reset runs in every case, so the statement can be bound and run again; after a failed step
    // it returns the specific error code, which the exception carries.
    const int resetRc = sqlite3_reset(stmt);
    if (rc != SQLITE_DONE || resetRc != SQLITE_OK)
        throw CppSQLite3Exception(resetRc, errorText(db));
    return changes;
}

CppSQLite3Query CppSQLite3Statement::executeQuery()
{
    checkDatabase();
    checkStatement();
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE)
        return CppSQLite3Query(db, stmt, true, false);
    if (rc == SQLITE_ROW)
        return CppSQLite3Query(db, stmt, false, false);
    // The step failed: reset gives the specific code and readies the statement for another run.
    const int resetRc = sqlite3_reset(stmt);
    throw CppSQLite3Exception(resetRc, errorText(db));
}

void CppSQLite3Statement::reset()
{
    // A released or empty statement makes this a no-op, where the bind and execute calls throw.
    if (!stmt)
        return;
    const int rc = sqlite3_reset(stmt);
    if (rc != SQLITE_OK)
        throw CppSQLite3Exception(rc, errorText(db));
}

void CppSQLite3Statement::release()
{
    if (!stmt)
        return;
    const int rc = sqlite3_finalize(stmt);
    // Cleared before the throw, so the destructor does not finalize it again.
    stmt = nullptr;
    if (rc != SQLITE_OK)
        throw CppSQLite3Exception(rc, errorText(db));
}

// ---- connection ------------------------------------------------------------------

CppSQLite3DB::~CppSQLite3DB()
{
    // A statement or query object may outlive its connection object;
    // close_v2 lets the connection go once the last of them is finalized,
    // where sqlite3_close would refuse and keep it open for good.
    if (db)
        sqlite3_close_v2(db);
}

void CppSQLite3DB::checkDatabase() const
{
    if (!db)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, QStringLiteral("Database not open"));
}

void CppSQLite3DB::open(const QString& path)
{
    sqlite3* handle = nullptr;
    // sqlite3_open16 creates the file when it is missing and opens it for reading and writing.
    const int rc = sqlite3_open16(sqlText(path), &handle);
    adopt(handle, rc);
}

void CppSQLite3DB::openReadOnly(const QString& path)
{
    sqlite3* handle = nullptr;
    // sqlite3_open_v2 takes its path as UTF-8 and has no UTF-16 counterpart, so the path is
    // converted.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr);
    adopt(handle, rc);
}

void CppSQLite3DB::adopt(sqlite3* handle, int rc)
{
    if (rc != SQLITE_OK) {
        // The message is taken before the handle is closed, because closing frees it.
        const QString text = errorText(handle);
        // SQLite hands back a handle even on failure; it must go.
        sqlite3_close(handle);
        throw CppSQLite3Exception(rc, text);
    }
    db = handle;
    // Double quotes always name a column or table here: with SQLite's
    // legacy fallback a quoted name the table lacks would silently turn
    // into a string literal and the statement would succeed on nonsense.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    // A timeout set before open was only stored; it takes effect here, on the new handle.
    setBusyTimeout(busyTimeoutMs);
}

void CppSQLite3DB::close()
{
    if (!db)
        return;
    // Unlike the destructor, close reports failure; SQLite refuses while statements are
    // unfinalized, and `db` stays set, so the destructor can still let the connection go.
    const int rc = sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw CppSQLite3Exception(rc, errorText(db));
    db = nullptr;
}

void CppSQLite3DB::setBusyTimeout(int ms)
{
    // The value is stored as well as applied, so a later open uses it too.
    busyTimeoutMs = ms;
    if (db)
        sqlite3_busy_timeout(db, ms);
}

sqlite3_stmt* CppSQLite3DB::compile(const QString& sql)
{
    checkDatabase();
    sqlite3_stmt* stmt = nullptr;
    // With -1, SQLite reads up to the terminating NUL; only the first statement in `sql` is
    // compiled and the rest is ignored.
    const int rc = sqlite3_prepare16(db, sqlText(sql), -1, &stmt, nullptr);
    if (rc != SQLITE_OK)
        throw CppSQLite3Exception(rc, errorText(db));
    return stmt;
}

int CppSQLite3DB::execUpdate(const QString& sql)
{
    checkDatabase();
    // When finalize reports SQLITE_SCHEMA, meaning the schema changed after compiling, the SQL is
    // compiled and run again; any other finalize result ends the loop.
    for (;;) {
        sqlite3_stmt* stmt = compile(sql);
        // Only one step runs, so a statement that yields rows stops at its first.
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ERROR) {
            // The legacy step says only SQLITE_ERROR, "SQL logic error";
            // finalize tells the real code and its text - a commit that
            // failed because the disk is full must not read as an SQL
            // mistake.
            const int finalizeRc = sqlite3_finalize(stmt);
            throw CppSQLite3Exception(finalizeRc != SQLITE_OK ? finalizeRc : rc, errorText(db));
        }
        const int finalizeRc = sqlite3_finalize(stmt);
        if (finalizeRc != SQLITE_SCHEMA)
            return finalizeRc;
    }
}

CppSQLite3Query CppSQLite3DB::query(const QString& sql)
{
    checkDatabase();
    // It retries on SQLITE_SCHEMA as execUpdate does; the cursor returned owns its statement and
    // finalizes it.
    for (;;) {
        sqlite3_stmt* stmt = compile(sql);
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW || rc == SQLITE_DONE)
            return CppSQLite3Query(db, stmt, rc == SQLITE_DONE, true);
        const int finalizeRc = sqlite3_finalize(stmt);
        if (finalizeRc != SQLITE_SCHEMA)
            throw CppSQLite3Exception(finalizeRc, errorText(db));
    }
}

int CppSQLite3DB::queryInt(const QString& sql)
{
    CppSQLite3Query q = query(sql);
    if (q.atEnd() || q.columnCount() < 1)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, QStringLiteral("Invalid scalar query"));
    const QString t = q.text(0);
    // Worked: a first column of 42 reads as "42" and gives 42, "12abc" gives 12, and NULL gives 0.
    const int value = t.isNull() ? 0 : wtoi(reinterpret_cast<const char16_t*>(t.utf16()));
    // release finalizes now and throws a finalize error, which the destructor would drop.
    q.release();
    return value;
}

bool CppSQLite3DB::hasTable(const QString& name)
{
    // type='table' leaves views and indexes out, and the name must match exactly.
    return queryInt(QStringLiteral("select count(*) from sqlite_master where type='table' and name=")
                    + quoteLiteral(name)) > 0;
}

CppSQLite3Statement CppSQLite3DB::prepare(const QString& sql)
{
    // compile checks the connection, so an unopened one throws before any statement exists.
    return CppSQLite3Statement(db, compile(sql));
}

sqlite3_int64 CppSQLite3DB::lastInsertRowId() const
{
    checkDatabase();
    return sqlite3_last_insert_rowid(db);
}
