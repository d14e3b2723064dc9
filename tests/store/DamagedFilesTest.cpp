// Files with a damaged record: one byte of a record's header changed, so
// SQLite still counts the records but fails on reading one. Every reader
// must fail cleanly, say that the file is damaged and leave nothing behind.
// The fixtures in tests/data/damaged are a few KB each: the files that
// crashed the tool (a double free) and the crashers of the store fuzzer.
#include "common/TestFiles.h"
#include "csv/CsvExport.h"
#include "store/CDataOperator.h"
#include "store/CppSQLite3A.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

const QString kFixtures = QStringLiteral(VANTREL_SOURCE_DIR "/tests/data/damaged");

QStringList leftovers(const QString& folder, const QString& keep)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    names.removeAll(keep);
    return names;
}

// What a reader does with the file, in process: open, every page, page
// export, export of all pages and an extraction.
void readEverything(const QString& path, const QString& extraction)
{
    CDataOperator store;
    store.readOnly = true;
    store.setRowsPerPage(7);
    DataFileKind kind = UnknownFile;
    if (store.openDataFile(path, kind) != 0)
        return;
    for (int p = 1; p <= store.pageCount(); ++p)
        store.readPage(p);
    const CsvExport::AlarmTextMap texts;
    const CsvExport::PageView view{store.page, store.fileKind, CsvExport::displayColumnCount(store), texts};
    std::ostringstream page;
    std::ostringstream all;
    CsvExport::exportPage(page, view);
    CsvExport::exportAll(all, store, view);
    if (kind == SampleData && store.exportTimeRange(extraction, "2000-01-01 00:00:00", "2100-01-01 00:00:00") != 0) {
        EXPECT_FALSE(QFile::exists(extraction));
    }
}

} // namespace

// A cursor made by a statement does not own it: a failed step used to
// finalize the statement, and its owner finalized it again.
TEST(DamagedFiles, FailedStepOfAStatementsCursorLeavesTheStatementToItsOwner)
{
    TempFolder t;
    const QString path = t.path(QStringLiteral("t.db"));
    execSql(path, QStringLiteral("CREATE TABLE t(v INTEGER); INSERT INTO t VALUES(1), (-9223372036854775807 - 1);"));
    const char* sql = "SELECT abs(v) FROM t ORDER BY rowid";
    const struct {
        const char* family;
        std::function<std::string()> run;
    } cases[] = {
        {"wide",
         [&] {
             CppSQLite3DB db;
             db.open(path);
             CppSQLite3Statement statement = db.prepare(QString::fromLatin1(sql));
             std::string message;
             for (int round = 0; round < 2; ++round) {
                 CppSQLite3Query q = statement.executeQuery();
                 try {
                     q.next();
                 } catch (const CppSQLite3Exception& e) {
                     message = e.message().toStdString();
                 }
                 statement.reset();
             }
             return message;
         }},
        {"narrow",
         [&] {
             CppSQLite3DBA db;
             db.open(path.toStdString());
             CppSQLite3StatementA statement = db.prepare(sql);
             std::string message;
             for (int round = 0; round < 2; ++round) {
                 CppSQLite3QueryA q = statement.executeQuery();
                 try {
                     q.next();
                 } catch (const CppSQLite3ExceptionA& e) {
                     message = e.message();
                 }
                 statement.reset();
             }
             return message;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        // Twice on one statement: the first failure must leave it usable.
        EXPECT_EQ(c.run(), "SQLITE_ERROR[1]: integer overflow");
    }
}

TEST(DamagedFiles, EveryReaderFailsCleanlyAndSaysSo)
{
    const QStringList fixtures = QDir(kFixtures).entryList(QStringList{QStringLiteral("*.db")}, QDir::Files);
    ASSERT_GE(fixtures.size(), 3);
    for (const QString& name : fixtures) {
        SCOPED_TRACE(name.toStdString());
        TempFolder t;
        const QString file = t.path(name);
        ASSERT_TRUE(QFile::copy(kFixtures + u'/' + name, file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        const QByteArray before = readAll(file);

        readEverything(file, t.path(QStringLiteral("range.db")));

        const QString csv = t.path(QStringLiteral("all.csv"));
        const QString range = t.path(QStringLiteral("q.db"));
        const struct {
            QStringList args;
            QString output;
        } commands[] = {
            {{QStringLiteral("info"), file}, {}},
            {{QStringLiteral("export"), file, QStringLiteral("-"), QStringLiteral("--page"), QStringLiteral("1")}, {}},
            {{QStringLiteral("export"), file, csv, QStringLiteral("--rows-per-page"), QStringLiteral("5")}, csv},
            {{QStringLiteral("query"), file, QStringLiteral("2026-01-01 00:00:00"), QStringLiteral("2026-01-02 00:00:00"),
              QStringLiteral("--out"), range},
             range},
        };
        for (const auto& c : commands) {
            SCOPED_TRACE(c.args.join(u' ').toStdString());
            const CliResult r = runCli(c.args);
            // Never a crash; a fuzzer's find may turn out readable after all.
            ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 1) << r.exitCode << r.err.toStdString();
            if (name.endsWith(QLatin1String("-record-type.db"))) {
                EXPECT_EQ(r.exitCode, 1);
                EXPECT_TRUE(r.err.contains(QStringLiteral("the file is damaged"))) << r.err.toStdString();
                EXPECT_TRUE(r.err.startsWith(QStringLiteral("vantrel-cli: ") + file)) << r.err.toStdString();
            }
            if (r.exitCode == 1) {
                EXPECT_FALSE(r.err.contains(QStringLiteral("UNKNOWN_ERROR"))) << r.err.toStdString();
                if (!c.output.isEmpty()) {
                    EXPECT_FALSE(QFile::exists(c.output));
                }
            }
        }
        // Nothing half-written: no -journal, no temporary.
        QStringList left = leftovers(t.root(), name);
        left.removeAll(QStringLiteral("all.csv"));
        left.removeAll(QStringLiteral("q.db"));
        EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
        EXPECT_EQ(readAll(file), before);
    }
}
