// What the command-line tool does with the files it is given: it never
// writes over its input, never changes a file it only reads, never claims a
// success it did not have, and says in words why a locked, damaged or full
// file stopped it.
#include "common/TestFiles.h"
#include "store/SampleGenerator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <map>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QString sampleFile(const TempFolder& t, const QString& name, int rows, SampleOptions::Kind kind = SampleOptions::Samples)
{
    SampleOptions options;
    options.rows = rows;
    options.kind = kind;
    const QString path = t.path(name);
    QString error;
    EXPECT_EQ(writeSampleFile(path, options, &error), 0) << error.toStdString();
    return path;
}

// Bytes of every file in the folder but SQLite's shared-memory index, which
// a reader may create and whose contents are no data.
std::map<QString, QByteArray> contents(const QString& folder)
{
    std::map<QString, QByteArray> files;
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (!entry.fileName().endsWith(QLatin1String("-shm")))
            files[entry.fileName()] = readAll(entry.filePath()) + QByteArray::number(entry.lastModified().toMSecsSinceEpoch());
    }
    return files;
}

QStringList temporaries(const QString& folder)
{
    return QDir(folder).entryList(QStringList{QStringLiteral(".*vantrel-tmp*")},
                                  QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
}

// A WAL-mode file whose last record is still in its -wal: a panel that is
// writing it, or one that stopped without a checkpoint.
void leaveRecordInWal(const QString& path)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;", nullptr, nullptr, nullptr);
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO DataGrpData(CollectTime, Value1) VALUES('2026-01-01 08:30:00', 1)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db);
    ASSERT_TRUE(QFileInfo(path + QStringLiteral("-wal")).size() > 0);
}

// `copy` and its -journal as a panel leaves them when it stops in the middle
// of a change: the file half-written, the journal holding the old pages.
void leaveHotJournal(const QString& path, const QString& copy)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    // A cache of one page spills the change into the file before commit.
    sqlite3_exec(db, "PRAGMA cache_size=1; BEGIN; UPDATE DataGrpData SET Value1 = Value1 + 1;", nullptr, nullptr,
                 nullptr);
    ASSERT_TRUE(QFile::copy(path, copy));
    ASSERT_TRUE(QFile::copy(path + QStringLiteral("-journal"), copy + QStringLiteral("-journal")));
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Standard output going to a full disk.
CliResult runToFullDisk(const QStringList& args)
{
    QProcess p;
    p.setStandardOutputFile(QStringLiteral("/dev/full"));
    p.start(cliPath(), args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString(),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

// No file the tool writes may grow past `bytes`: the disk is full for it.
std::function<void()> fileSizeLimit(rlim_t bytes)
{
    return [bytes] {
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_IGN);
    };
}

} // namespace

// An export onto the file it exports replaced the database with CSV text
// and said it was done. The same file is found by device and inode.
TEST(CliOutputIsInput, ExportRefusesToWriteOverItsSource)
{
    TempFolder t;
    QDir().mkpath(t.path(QStringLiteral("sub")));
    const QString file = sampleFile(t, QStringLiteral("line.db"), 30);
    ASSERT_TRUE(QFile::link(file, t.path(QStringLiteral("link.db"))));
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(t.path(QStringLiteral("hard.db"))).constData()), 0);
    const QByteArray before = readAll(file);
    const struct {
        const char* what;
        QString out;
        QStringList options;
    } cases[] = {
        {"the same path", file, {}},
        {"a symbolic link to it", t.path(QStringLiteral("link.db")), {}},
        {"another spelling", t.path(QStringLiteral("sub/../line.db")), {}},
        {"a hard link", t.path(QStringLiteral("hard.db")), {}},
        {"one page", file, {QStringLiteral("--page"), QStringLiteral("1")}},
        {"one page through the link", t.path(QStringLiteral("link.db")),
         {QStringLiteral("--page"), QStringLiteral("2"), QStringLiteral("--rows-per-page"), QStringLiteral("10")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CliResult r = runCli(QStringList{QStringLiteral("export"), file, c.out} + c.options);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, QStringLiteral("vantrel-cli: %1: is the data-record file being exported; choose another name\n")
                             .arg(c.out));
        EXPECT_EQ(readAll(file), before);
        EXPECT_TRUE(QFileInfo(t.path(QStringLiteral("link.db"))).isSymLink());
        EXPECT_TRUE(temporaries(t.root()).isEmpty());
    }
}

// Each of these printed a result, or nothing, and exited 0.
TEST(CliFalseSuccesses, FailuresExitNonZero)
{
    TempFolder t;
    const QString file = sampleFile(t, QStringLiteral("line.db"), 30);
    const QString csv = t.path(QStringLiteral("in.csv"));
    writeAll(csv, "a,b\n1,2\n");
    const QString from = QStringLiteral("2026-01-01 08:00:00");
    const QString to = QStringLiteral("2026-01-01 09:00:00");
    const struct {
        const char* what;
        QStringList args;
        bool fullDisk; // standard output goes to /dev/full
        int exitCode;
        const char* message;
    } cases[] = {
        // SQLite took "" for a private temporary database.
        {"query into an empty name", {"query", file, from, to, "--out", ""}, false, 2, "--out needs a file name"},
        {"query into a folder", {"query", file, from, to, "--out", t.root()}, false, 2, "--out names a folder"},
        {"import into a folder", {"import", csv, "--out", t.root()}, false, 2, "--out names a folder"},
        {"import in an unknown encoding", {"import", csv, "--encoding", "ebcdic"}, false, 2, "--encoding takes"},
        // The path of the new file was lost, and the exit said done.
        {"info to a full disk", {"info", file}, true, 1, "standard output: the disk is full"},
        {"import to a full disk", {"import", csv, "--out", t.path(QStringLiteral("new.db"))}, true, 1,
         "standard output: the disk is full"},
        {"query to a full disk", {"query", file, from, to, "--out", t.path(QStringLiteral("q.db"))}, true, 1,
         "standard output: the disk is full"},
        {"export to a full disk", {"export", file, "-"}, true, 1, "standard output: the disk is full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CliResult r = c.fullDisk ? runToFullDisk(c.args) : runCli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
    // A new file whose name nobody received is not left behind.
    EXPECT_FALSE(QFile::exists(t.path(QStringLiteral("new.db"))));
    EXPECT_FALSE(QFile::exists(t.path(QStringLiteral("q.db"))));
    EXPECT_EQ(QDir(t.root()).entryList(QDir::Files | QDir::Hidden), (QStringList{"in.csv", "line.db"}));
}

// info and merge checkpointed a -wal into the file they only read and
// removed it; a hot journal was rolled back into the file.
TEST(CliReadOnlyInputs, SourcesAreNeverWritten)
{
    TempFolder t;
    const QString series = t.path(QStringLiteral("Line1"));
    SampleOptions options;
    options.rows = 10;
    ASSERT_EQ(writeSampleSeries(series, 2, options), 0);
    const QString wal = series + QStringLiteral("/Line1_1.db");
    leaveRecordInWal(wal);
    const QString out = t.path(QStringLiteral("out"));
    QDir().mkpath(out);
    const QString from = QStringLiteral("2026-01-01 00:00:00");
    const QString to = QStringLiteral("2026-01-02 00:00:00");
    const struct {
        const char* what;
        QStringList args;
        const char* output; // part of what the command prints: it saw the -wal
    } cases[] = {
        {"info", {"info", wal}, "records: 11"},
        {"export of all pages", {"export", wal, out + QStringLiteral("/all.csv")}, ""},
        {"export of a page", {"export", wal, "-", "--page", "1"}, "\"2026-01-01 08:30:00\""},
        {"query", {"query", wal, from, to, "--out", out + QStringLiteral("/q.db")}, "q.db"},
        {"merge", {"merge", wal, out}, "merged: 2"},
        {"trend", {"trend", wal}, "bucket,first key"},
        // pdf opened its file for writing and checkpointed the -wal.
        {"pdf", {"pdf", wal, out + QStringLiteral("/report.pdf")}, ""},
        {"pdf of the curves", {"pdf", wal, out + QStringLiteral("/curves.pdf"), "--curves"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = contents(series);
        const CliResult r = runCli(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.output))) << r.out.toStdString();
        EXPECT_TRUE(QFile::exists(wal + QStringLiteral("-wal")));
        EXPECT_EQ(contents(series), before);
    }
    EXPECT_EQ(queryRows(out + QStringLiteral("/Line1Merge.db"), QStringLiteral("SELECT count(*) FROM DataGrpData")),
              std::vector<QString>{"21"});

    // A change cut short: undoing it would write the file, so the tool
    // says what to do instead.
    const QString cut = t.path(QStringLiteral("cut.db"));
    leaveHotJournal(sampleFile(t, QStringLiteral("whole.db"), 2000), cut);
    const auto before = contents(t.root());
    const CliResult r = runCli({QStringLiteral("info"), cut});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("a change to it was cut short"))) << r.err.toStdString();
    EXPECT_EQ(contents(t.root()), before);
}

// A locked file made info, export and query wait two busy timeouts and then
// call it "not a data-record file"; failures to write said no more than
// "could not be written", named a source for the output's full disk, or
// gave a stream state.
TEST(CliLockAndWriteMessages, SayWhatStoppedThem)
{
    TempFolder t;
    const QString file = sampleFile(t, QStringLiteral("line.db"), 3000);
    const QString from = QStringLiteral("2026-01-01 00:00:00");
    const QString to = QStringLiteral("2026-01-02 00:00:00");
    const QStringList quickLocks{QStringLiteral("VANTREL_BUSY_TIMEOUT_MS=1500")};
    const QString bigCsv = t.path(QStringLiteral("big.csv"));
    writeAll(bigCsv, "key,text\n" + QByteArray("1,some text that fills the disk\n").repeated(20000));

    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    for (const QStringList& args : {QStringList{"info", file}, QStringList{"export", file, "-"},
                                    QStringList{"query", file, from, to, "--out", t.path("q.db")}}) {
        SCOPED_TRACE(args.front().toStdString());
        QElapsedTimer clock;
        clock.start();
        const CliResult r = runCliWith(args, quickLocks);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, QStringLiteral("vantrel-cli: %1: the file is locked by another program\n").arg(file));
        // One wait of the busy timeout, not one per look at the file.
        EXPECT_LT(clock.elapsed(), 2 * 1500);
    }

    // A member of a series held locked is left out, by name and reason.
    const QString series = t.path(QStringLiteral("Line1"));
    SampleOptions options;
    options.rows = 2000;
    ASSERT_EQ(writeSampleSeries(series, 3, options), 0);
    sqlite3* member = nullptr;
    ASSERT_EQ(sqlite3_open((series + QStringLiteral("/Line1_2.db")).toUtf8().constData(), &member), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(member, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const QString out = t.path(QStringLiteral("out"));
    QDir().mkpath(out);
    CliResult r = runCliWith({QStringLiteral("merge"), series + QStringLiteral("/Line1_1.db"), out}, quickLocks);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, QStringLiteral("vantrel-cli: %1/Line1_2.db: skipped: the file is locked by another program\n")
                         .arg(series));
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("merged: 2\nskipped: 1\n"))) << r.out.toStdString();
    sqlite3_close(member);
    sqlite3_close(holder);

    const struct {
        const char* what;
        QStringList args;
        std::function<void()> limit;
        QString failedFile;
        const char* cause;
    } writes[] = {
        {"query into a missing folder", {"query", file, from, to, "--out", t.path("none/q.db")}, {}, t.path("none/q.db"),
         "could not be written: "},
        {"query onto a full disk", {"query", file, from, to, "--out", t.path("q.db")}, fileSizeLimit(16384),
         t.path("q.db"), "could not be written: "},
        {"merge onto a full disk", {"merge", series + QStringLiteral("/Line1_1.db"), out}, fileSizeLimit(65536),
         out + QStringLiteral("/Line1Merge1.db"), ""},
        {"export onto a full disk", {"export", file, t.path("all.csv")}, fileSizeLimit(16384), t.path("all.csv"),
         "File too large"},
        // libxlsxwriter printed two lines of its own naming the hidden
        // temporary before ours.
        {"workbook onto a full disk", {"export", file, t.path("all.xlsx")}, fileSizeLimit(16384), t.path("all.xlsx"),
         "File too large"},
        // The import named the CSV it read for the disk it could not write.
        {"import onto a full disk", {"import", bigCsv, "--out", t.path("new.db")}, fileSizeLimit(65536),
         t.path("new.db"), "could not be written: "},
        // A sample file that SQLite called "not a database" stayed under
        // its name, and a series its folder.
        {"sample onto a full disk", {"sample", "samples", t.path("s.db"), "--rows", "20000"}, fileSizeLimit(65536),
         t.path("s.db"), ""},
        {"sample series onto a full disk", {"sample", "series", t.path("Line9"), "--rows", "20000"},
         fileSizeLimit(65536), t.path("Line9"), ""},
    };
    for (const auto& c : writes) {
        SCOPED_TRACE(c.what);
        r = runCliWith(c.args, {}, c.limit);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("vantrel-cli: %1: %2").arg(c.failedFile, QString::fromUtf8(c.cause))))
            << r.err.toStdString();
        EXPECT_EQ(r.err.count(u'\n'), 1) << "one line: " << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("vantrel-tmp"))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("ostream"))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(c.failedFile));
        EXPECT_TRUE(temporaries(QFileInfo(c.failedFile).absolutePath()).isEmpty());
    }
}

// A closed standard output, or a pipe whose reader has gone: the tool died
// of SIGPIPE after the new file existed, or called a closed descriptor
// "Invalid argument". Now it says so in one line and removes a new file
// whose name nobody received, as for a full disk.
TEST(CliClosedOutput, SaysSoAndLeavesNoNewFile)
{
    TempFolder t;
    const QString file = sampleFile(t, QStringLiteral("line.db"), 30);
    const QString csv = t.path(QStringLiteral("in.csv"));
    writeAll(csv, "a,b\n1,2\n");
    const std::function<void()> brokenPipe = [] {
        int ends[2];
        if (::pipe(ends) == 0) {
            ::close(ends[0]);
            ::dup2(ends[1], STDOUT_FILENO);
            ::close(ends[1]);
        }
    };
    const std::function<void()> closed = [] { ::close(STDOUT_FILENO); };
    const QString from = QStringLiteral("2026-01-01 08:00:00");
    const QString to = QStringLiteral("2026-01-01 09:00:00");
    for (const auto& [how, setup] : {std::pair{"a broken pipe", brokenPipe}, std::pair{"closed", closed}}) {
        const struct {
            const char* what;
            QStringList args;
            QString newFile;
        } cases[] = {
            {"import", {"import", csv, "--out", t.path(QStringLiteral("new.db"))}, t.path(QStringLiteral("new.db"))},
            {"query", {"query", file, from, to, "--out", t.path(QStringLiteral("q.db"))}, t.path(QStringLiteral("q.db"))},
            {"info", {"info", file}, QString()},
            {"export", {"export", file, "-"}, QString()},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + how);
            const CliResult r = runCliWith(c.args, {}, setup);
            EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
            EXPECT_TRUE(r.err.startsWith(QStringLiteral("vantrel-cli: standard output is closed"))) << r.err.toStdString();
            EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
            if (!c.newFile.isEmpty()) {
                EXPECT_TRUE(r.err.contains(c.newFile + QStringLiteral(" was removed"))) << r.err.toStdString();
                EXPECT_FALSE(QFile::exists(c.newFile));
            }
        }
    }
    EXPECT_EQ(QDir(t.root()).entryList(QDir::Files | QDir::Hidden), (QStringList{"in.csv", "line.db"}));
}

// libxlsxwriter copies a sheet's rows into the workbook at close and checks
// none of those writes: a disk that filled up just then gave a workbook
// whose sheet stopped part-way, and exit 0. Here the rows fit under the
// limit and the sheet they are copied into does not.
TEST(CliWorkbook, DiskFullAtCloseFailsInsteadOfCuttingTheSheet)
{
    TempFolder t;
    const QString file = sampleFile(t, QStringLiteral("line.db"), 3000);
    const QString whole = t.path(QStringLiteral("whole.xlsx"));
    ASSERT_EQ(runCli({QStringLiteral("export"), file, whole}).exitCode, 0);
    QProcess list;
    list.start(QStringLiteral("unzip"), {QStringLiteral("-l"), whole});
    if (!list.waitForFinished(60000) || list.exitCode() != 0)
        GTEST_SKIP() << "unzip is not installed (scripts/install-deps.sh installs it)";
    qint64 sheetBytes = 0;
    for (const QByteArray& line : list.readAllStandardOutput().split('\n')) {
        if (line.trimmed().endsWith("xl/worksheets/sheet1.xml"))
            sheetBytes = line.trimmed().split(' ').front().toLongLong();
    }
    ASSERT_GT(sheetBytes, 100000);

    const QString out = t.path(QStringLiteral("cut.xlsx"));
    const CliResult r = runCliWith({QStringLiteral("export"), file, out}, {}, fileSizeLimit(rlim_t(sheetBytes - 100)));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("vantrel-cli: %1: the workbook came out incomplete").arg(out)))
        << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_TRUE(temporaries(t.root()).isEmpty());
}
