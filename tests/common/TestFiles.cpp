/*
 * Gives tests files and processes to work with: a temporary folder, raw sqlite3 access to a
 * database, whole-file reads and writes, runs of the built vantrel-cli, views of a RecordPage by
 * key, and a PDF read back through pdfinfo and pdftotext. A file-scope object points
 * XDG_CACHE_HOME at a private folder before any test runs, and each tool started here inherits it.
 * The sqlite3 helpers wait out busy locks rather than fail at once.
 */
#include "common/TestFiles.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>
#include <sqlite3.h>

TempFolder::TempFolder()
{
    EXPECT_TRUE(dir.isValid());
}

QString TempFolder::path(const QString& name) const
{
    // The name may hold subfolders, as in "Line1/Line1_1.db"; they are not created here.
    return dir.filePath(name);
}

namespace {

// A test's own connection meets the program's connections on the same file
// (an open document, the overview's reader thread): it waits for their
// locks as the program does, or a busy disk makes "database is locked" out
// of a moment's overlap.
constexpr int busyTimeoutMs = 60000;

// Every test runner keeps what the program writes to the user's cache
// folder (the kept passes of files) in a folder of its own, removed when
// it ends: a test must neither read what a user's runs left there nor add
// to it. The vantrel-cli that runCli starts inherits the variable.
struct PrivateCache {
    QTemporaryDir dir;
    PrivateCache()
    {
        // When no temporary folder can be made, the variable keeps the value the runner started
        // with.
        if (dir.isValid())
            qputenv("XDG_CACHE_HOME", dir.path().toUtf8());
    }
} privateCache;

} // namespace

void execSql(const QString& dbPath, const QString& sql)
{
    sqlite3* db = nullptr;
    // sqlite3_open creates the file when it is missing. sqlite3_exec then runs each statement of
    // sql in turn and stops at the first that fails.
    ASSERT_EQ(sqlite3_open(dbPath.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, busyTimeoutMs);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << " in " << sql.toStdString();
    sqlite3_free(error);
    sqlite3_close(db);
}

std::vector<QString> queryRows(const QString& dbPath, const QString& sql)
{
    std::vector<QString> rows;
    sqlite3* db = nullptr;
    // The file is opened read-only, and a failed open shows up as a failed prepare below. Only the
    // first statement of sql is prepared, and stepping stops at the first error without a test
    // failure.
    sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_busy_timeout(db, busyTimeoutMs);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql.toStdString();
        sqlite3_close(db);
        return rows;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList cells;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const auto* t = sqlite3_column_text(stmt, i);
            // sqlite3_column_text renders numbers as text and gives a null pointer for NULL.
            cells << (t ? QString::fromUtf8(reinterpret_cast<const char*>(t)) : QStringLiteral("<null>"));
        }
        rows.push_back(cells.join(u'|'));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, just like an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // Replaces any earlier contents; the folder must already exist.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

QString cliPath()
{
    return QString::fromUtf8(VANTREL_CLI_PATH);
}

namespace {

CliResult finish(QProcess& p)
{
    p.waitForFinished(120000);
    CliResult r;
    // A crash or a killing signal gives -1. Output is read only after the wait, all at once.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

} // namespace

CliResult runCliWith(const QStringList& args, const QStringList& environment, const std::function<void()>& childSetup)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : environment)
        env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    p.setProcessEnvironment(env);
    // The modifier runs in the child after the fork and before the tool is executed.
    if (childSetup)
        p.setChildProcessModifier(childSetup);
    p.start(cliPath(), args);
    return finish(p);
}

CliResult runCli(const QStringList& args, const QString& workingDir)
{
    QProcess p;
    if (!workingDir.isEmpty())
        p.setWorkingDirectory(workingDir);
    p.start(cliPath(), args);
    return finish(p);
}

QStringList cellsOf(const RecordPage& page, qint64 key)
{
    const int i = page.indexOfKey(key);
    return i < 0 ? QStringList() : page.records[size_t(i)].cells;
}

bool hasKey(const RecordPage& page, qint64 key)
{
    return page.indexOfKey(key) >= 0;
}

KeyedCells keyedCells(const RecordPage& page)
{
    KeyedCells result;
    for (const PageRecord& record : page.records)
        result.emplace_back(record.key, record.cells);
    return result;
}

namespace {

QString runTool(const QString& program, const QStringList& args, bool* ok)
{
    QProcess p;
    p.start(program, args);
    *ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

PdfFacts readPdf(const QString& path)
{
    PdfFacts facts;
    bool ok = false;
    const QString info = runTool(QStringLiteral("pdfinfo"), {path}, &ok);
    // A file that pdfinfo rejects leaves read false, with no pages and no texts.
    if (!ok)
        return facts;
    facts.read = true;
    for (const QString& line : info.split(u'\n')) {
        // Takes everything after the first colon, trimmed: "Page size:   595 x 842 pts (A4)" gives
        // "595 x 842 pts (A4)", and a title keeps any colons of its own.
        const QString value = line.section(u':', 1).trimmed();
        if (line.startsWith(QLatin1String("Pages:")))
            facts.pages = value.toInt();
        else if (line.startsWith(QLatin1String("Title:")))
            facts.title = value;
        else if (line.startsWith(QLatin1String("Page size:")))
            facts.pageSize = value;
    }
    // One pdftotext run per page keeps pageTexts aligned with page numbers. A failed page still
    // adds its output, possibly empty, in its place.
    for (int page = 1; page <= facts.pages; ++page)
        facts.pageTexts << runTool(QStringLiteral("pdftotext"),
                                   {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                    QString::number(page), QStringLiteral("-layout"), path, QStringLiteral("-")},
                                   &ok);
    return facts;
}
