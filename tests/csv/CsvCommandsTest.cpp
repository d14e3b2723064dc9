/*
 * Runs the command line's export and import through runCli on sample files that writeSampleFile
 * puts in a TempFolder, and checks exit codes, standard output, standard error and the files
 * written. An export into a file must give the same bytes as one to standard output ("-"), and its
 * import must keep every record. The encoding and format options choose the CSV bytes or a
 * workbook. Failures exit with 1 and a single line naming the file; usage errors exit with 2 and
 * write nothing.
 */
#include "common/TestFiles.h"
#include "store/SampleGenerator.h"

#include <QDir>
#include <QStringEncoder>

#include <gtest/gtest.h>

namespace {

// The command line writes what the application writes: its file equals
// its standard output, and an import of it gives a file with every record.
TEST(CsvCommands, ExportThenImport)
{
    TempFolder folder;
    const QString db = folder.path(QStringLiteral("s.db"));
    SampleOptions options;
    options.rows = 2500;
    ASSERT_EQ(writeSampleFile(db, options), 0);
    const QString csv = folder.path(QStringLiteral("s.csv"));

    // Pages of 700 here, while the standard output run below uses the default page size, so the
    // equal bytes show that page size does not change an export of all pages.
    const CliResult toFile = runCli({QStringLiteral("export"), db, csv, QStringLiteral("--rows-per-page"), QStringLiteral("700")});
    ASSERT_EQ(toFile.exitCode, 0) << toFile.err.toStdString();
    const CliResult toStdout = runCli({QStringLiteral("export"), db, QStringLiteral("-")});
    ASSERT_EQ(toStdout.exitCode, 0);
    EXPECT_EQ(toStdout.out.toUtf8(), readAll(csv));
    // A header line plus 2500 records, each ending in CRLF, gives 2501 line ends.
    EXPECT_EQ(readAll(csv).count("\r\n"), 2501);

    const CliResult onePage = runCli({QStringLiteral("export"), db, QStringLiteral("-"), QStringLiteral("--page"),
                                      QStringLiteral("3"), QStringLiteral("--rows-per-page"), QStringLiteral("1000")});
    ASSERT_EQ(onePage.exitCode, 0);
    // Page 3 of 1000-record pages holds records 2001 to 2500, so 500 records plus the header give
    // 501.
    EXPECT_EQ(onePage.out.toUtf8().count("\r\n"), 501);

    const CliResult imported = runCli({QStringLiteral("import"), csv});
    ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    // Import prints the path of the database it created; trimming drops the line end.
    const QString newPath = imported.out.trimmed();
    EXPECT_TRUE(QFileInfo(newPath).fileName().endsWith(QStringLiteral(".db")));
    EXPECT_EQ(queryRows(newPath, QStringLiteral("SELECT count(*) FROM DataGrpData")), std::vector<QString>{"2500"});
}

// --encoding picks the CSV's bytes; --format xlsx, or an OUT named .xlsx,
// writes a workbook instead.
TEST(CsvCommands, EncodingsAndWorkbooks)
{
    TempFolder folder;
    const QString db = folder.path(QStringLiteral("a.db"));
    SampleOptions options;
    options.kind = SampleOptions::Alarms;
    options.rows = 40;
    ASSERT_EQ(writeSampleFile(db, options), 0);
    // Exports into a file of the temporary folder with the extra options, expects exit 0 and
    // returns the file's bytes.
    auto exportTo = [&](const QString& name, QStringList extra) {
        const QString out = folder.path(name);
        const CliResult r = runCli(QStringList{QStringLiteral("export"), db, out} + extra);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return readAll(out);
    };
    const QByteArray utf8 = exportTo(QStringLiteral("plain.csv"), {});
    ASSERT_TRUE(QString::fromUtf8(utf8).contains(QStringLiteral("液位"))) << "alarm texts in Chinese";
    EXPECT_EQ(exportTo(QStringLiteral("default.csv"), {QStringLiteral("--encoding"), QStringLiteral("utf-8")}), utf8);
    // Only the three BOM bytes are added, because an alarm file has no header marker to drop.
    EXPECT_EQ(exportTo(QStringLiteral("bom.csv"), {QStringLiteral("--encoding"), QStringLiteral("utf-8-bom")}),
              "\xEF\xBB\xBF" + utf8);
    // The expected GB18030 bytes are Qt's own encoding of the UTF-8 export's text.
    QStringEncoder gb18030("GB18030");
    EXPECT_EQ(exportTo(QStringLiteral("gb.csv"), {QStringLiteral("--encoding"), QStringLiteral("gb18030")}),
              QByteArray(gb18030.encode(QString::fromUtf8(utf8))));

    // An xlsx workbook is a zip archive, so it starts with the zip local header signature.
    EXPECT_TRUE(exportTo(QStringLiteral("book.xlsx"), {}).startsWith("PK\x03\x04")) << "named .xlsx: a workbook";
    EXPECT_TRUE(exportTo(QStringLiteral("book.dat"), {QStringLiteral("--format"), QStringLiteral("xlsx")})
                    .startsWith("PK\x03\x04"));
    // An explicit --format csv wins over the .xlsx name.
    EXPECT_EQ(exportTo(QStringLiteral("text.xlsx"), {QStringLiteral("--format"), QStringLiteral("csv")}), utf8);

    const struct {
        QStringList extra;
        const char* errorPart;
    } usage[] = {
        {{QStringLiteral("--encoding"), QStringLiteral("latin1")}, "--encoding takes"},
        {{QStringLiteral("--format"), QStringLiteral("pdf")}, "--format takes"},
        {{QStringLiteral("--format"), QStringLiteral("xlsx"), QStringLiteral("--encoding"), QStringLiteral("gb18030")},
         "--encoding is for CSV"},
    };
    // Every bad value, and an encoding given with xlsx, is a usage error with exit 2 and a message
    // naming the option.
    for (const auto& c : usage) {
        SCOPED_TRACE(c.errorPart);
        const CliResult r = runCli(QStringList{QStringLiteral("export"), db, folder.path(QStringLiteral("u.out"))} + c.extra);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.errorPart))) << r.err.toStdString();
    }
    const CliResult toStdout = runCli({QStringLiteral("export"), db, QStringLiteral("-"), QStringLiteral("--format"),
                                       QStringLiteral("xlsx")});
    // A workbook cannot go to standard output, so this is a usage error as well.
    EXPECT_EQ(toStdout.exitCode, 2);
    EXPECT_TRUE(toStdout.err.contains(QLatin1String("standard output"))) << toStdout.err.toStdString();
    // No usage error created the output file.
    EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("u.out"))));
}

TEST(CsvCommands, FailuresNameTheFileAndUsageErrorsGiveTwo)
{
    TempFolder folder;
    const QString db = folder.path(QStringLiteral("s.db"));
    ASSERT_EQ(writeSampleFile(db, SampleOptions{}), 0);
    const QString missing = folder.path(QStringLiteral("missing.csv"));
    struct Case {
        QStringList args;
        int exitCode;
        QString errContains;
    };
    // Exit 1 for a missing database, a missing folder and a page past the last one; exit 2 for a
    // missing OUT, a bad alarm language, an option without its value, a missing import path and an
    // unknown option.
    const std::vector<Case> cases = {
        {{QStringLiteral("export"), folder.path(QStringLiteral("none.db")), QStringLiteral("-")}, 1, QStringLiteral("none.db")},
        {{QStringLiteral("export"), db, folder.path(QStringLiteral("no/x.csv"))}, 1, QStringLiteral("no/x.csv")},
        {{QStringLiteral("export"), db, QStringLiteral("-"), QStringLiteral("--page"), QStringLiteral("9")}, 1,
         QStringLiteral("page 9")},
        {{QStringLiteral("export"), db}, 2, QString()},
        {{QStringLiteral("export"), db, QStringLiteral("-"), QStringLiteral("--alarm-language"), QStringLiteral("8")}, 2,
         QStringLiteral("alarm-language")},
        {{QStringLiteral("export"), db, QStringLiteral("-"), QStringLiteral("--rows-per-page")}, 2, QString()},
        {{QStringLiteral("import"), missing}, 1, missing},
        {{QStringLiteral("import")}, 2, QString()},
        {{QStringLiteral("import"), missing, QStringLiteral("--bogus")}, 2, QStringLiteral("--bogus")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const CliResult r = runCli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        // An empty errContains is in every text, so those cases only check the exit code.
        EXPECT_TRUE(r.err.contains(c.errContains)) << r.err.toStdString();
        if (c.exitCode == 1) {
            // A runtime failure writes exactly one line to standard error.
            EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
        }
    }
}

} // namespace
