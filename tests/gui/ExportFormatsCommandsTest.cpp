// The export formats in the window: the CSV file types that choose the
// encoding (and are remembered), and the Excel workbook commands with
// their progress and Cancel.
#include "DocumentFixture.h"

#include "common/TestFiles.h"
#include "docview/CommandIds.h"
#include "docview/FileDialogSeam.h"
#include "docview/ProgressRunner.h"
#include "i18n/LangKeys.h"
#include "util/ProfileFile.h"
#include "xlsx/WorkbookReader.h"

#include <QAction>
#include <QDir>
#include <QStringEncoder>

namespace {

// Fixture for the export tests: it checks the file dialog's filter, its preselected type and
// caption, the progress reports, and the encoding remembered in the run's settings file.
class ExportFormatsTest : public DocumentFixture
{
protected:
    // Both responders are reset before the base teardown because the lambdas the tests install
    // capture their locals by reference, and a later test would otherwise call into them after
    // they are gone.
    void TearDown() override
    {
        uilib::setFileDialogResponder({});
        uilib::setProgressResponder({});
        DocumentFixture::TearDown();
    }
    QString exportText(int key) const { return languageText(1, langkeys::ExportDlg, key); }
    // Reads ENCODING from the CsvExport section of this run's settings file, or an empty string
    // when it is absent, so each step can check what the export remembered.
    QString savedEncoding() const
    {
        return ProfileFile(work->path(QStringLiteral("RoruDize.ini")))
            .getString(QStringLiteral("CsvExport"), QStringLiteral("ENCODING"), QString());
    }
};

TEST_F(ExportFormatsTest, CsvFileTypeChoosesTheEncodingAndIsOfferedFirstNextTime)
{
    CVantrelDoc* doc = open(sample(QStringLiteral("alarms.db"), SampleOptions::Alarms, 30));
    ASSERT_NE(doc, nullptr);
    doc->alarmTextLanguage = 0; // the Chinese alarm texts
    const QString utf8Type = exportText(24) + QStringLiteral(" (*.csv)");
    const QString bomType = exportText(25) + QStringLiteral(" (*.csv)");
    const QString gbType = exportText(26) + QStringLiteral(" (*.csv)");

    // One export per step: offered is the type the dialog preselects and saved is the encoding
    // remembered afterwards. Step two is offered UTF-8 because step one kept it, and step three is
    // offered GB18030 because step two chose it.
    const struct {
        const char* name;
        QString choose;  // empty: keep the type offered
        QString offered; // the type the dialog shows first
        const char* saved;
    } steps[] = {
        {"first export: UTF-8 offered and kept", QString(), utf8Type, "utf-8"},
        {"GB18030 chosen", gbType, utf8Type, "gb18030"},
        {"GB18030 offered next time, BOM chosen", bomType, gbType, "utf-8-bom"},
    };
    QByteArray utf8;
    int n = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const QString csv = work->path(QStringLiteral("out%1.csv").arg(++n));
        QString filter;
        QString offered;
        // The responder records the filter list and the preselected type, replaces the selection
        // through the pointer only when the step chooses a type, and returns the target path as
        // though the user typed it.
        uilib::setFileDialogResponder([&](const uilib::FileDialogRequest& request) {
            filter = request.filter;
            EXPECT_NE(request.selectedFilter, nullptr);
            if (request.selectedFilter) {
                offered = *request.selectedFilter;
                if (!step.choose.isEmpty())
                    *request.selectedFilter = step.choose;
            }
            return csv;
        });
        messages->shown.clear();
        frame->routeCommand(cmd::ExportPageCsv);
        EXPECT_EQ(messages->texts(), QStringList{exportText(13)});
        EXPECT_EQ(filter, QStringList({utf8Type, bomType, gbType}).join(QStringLiteral(";;")));
        EXPECT_EQ(offered, step.offered);
        EXPECT_EQ(savedEncoding(), QLatin1String(step.saved));
        const QByteArray bytes = readAll(csv);
        // The first export's bytes are the UTF-8 baseline. Later steps must equal that text
        // encoded as GB18030, or the same bytes after the three-byte BOM, so only the encoding may
        // differ between the files.
        if (n == 1) {
            utf8 = bytes;
            ASSERT_TRUE(QString::fromUtf8(utf8).contains(QStringLiteral("液位"))) << "Chinese alarm texts";
        } else if (n == 2) {
            QStringEncoder gb18030("GB18030");
            EXPECT_EQ(bytes, QByteArray(gb18030.encode(QString::fromUtf8(utf8))));
        } else {
            EXPECT_EQ(bytes, "\xEF\xBB\xBF" + utf8);
        }
    }
}

TEST_F(ExportFormatsTest, ExcelCommandsWriteTheWorkbookOfThePageOrAllPages)
{
    if (!unzipAvailable())
        GTEST_SKIP() << "unzip is not installed (scripts/install-deps.sh installs it)";
    // Beside the CSV commands, with texts of their own; the numbered texts
    // after them keep their keys.
    EXPECT_EQ(app->commandAction(cmd::ExportPageXlsx)->text(), exportText(29));
    EXPECT_EQ(app->commandAction(cmd::ExportAllXlsx)->text(), exportText(30));
    EXPECT_EQ(app->commandAction(cmd::FilePrint)->text(), languageText(1, langkeys::MenuBar, 8));

    CVantrelDoc* doc = open(sample(QStringLiteral("line.db"), SampleOptions::Samples, 2500));
    ASSERT_NE(doc, nullptr);
    // The page the document holds before exporting, so the test can show that exporting every page
    // leaves it in place.
    const auto pageBefore = doc->page().records;
    const struct {
        int command;
        size_t rows; // header included
    } cases[] = {{cmd::ExportPageXlsx, 1001}, {cmd::ExportAllXlsx, 2501}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // A name typed without extension gets ".xlsx".
        const QString path = work->path(QStringLiteral("book%1").arg(c.command));
        QStringList captions;
        uilib::setFileDialogResponder([&](const uilib::FileDialogRequest& request) {
            captions << request.caption;
            EXPECT_EQ(request.filter, exportText(27) + QStringLiteral(" (*.xlsx)"));
            return path;
        });
        qint64 lastReported = 0;
        // Returning true lets the export go on. Only the last reported count is kept, and the page
        // export is expected to leave it at 0.
        uilib::setProgressResponder([&](const uilib::ProgressRequest& r) {
            lastReported = r.done;
            EXPECT_EQ(r.total, 2500);
            return true;
        });
        messages->shown.clear();
        frame->routeCommand(c.command);
        EXPECT_EQ(captions, QStringList{exportText(28)});
        EXPECT_EQ(messages->texts(), QStringList{exportText(13)});
        EXPECT_EQ(lastReported, c.command == cmd::ExportAllXlsx ? 2500 : 0);
        // The name was given without an extension, so the workbook is read from the path with
        // ".xlsx" appended.
        const XlsxWorkbook book = readWorkbook(path + QStringLiteral(".xlsx"));
        ASSERT_TRUE(book.ok) << book.error.toStdString();
        ASSERT_EQ(book.sheets.size(), 1u);
        EXPECT_EQ(book.sheets[0].rows.size(), c.rows);
        EXPECT_EQ(doc->page().records, pageBefore) << "the document still holds the page it shows";
    }

    // Cancel: the old workbook stays, and nothing else is left.
    const QString folder = work->path(QStringLiteral("xlsx"));
    QDir().mkpath(folder);
    const QString old = QDir(folder).filePath(QStringLiteral("old.xlsx"));
    writeAll(old, "what was there before");
    uilib::setFileDialogResponder([&](const uilib::FileDialogRequest&) { return old; });
    int calls = 0;
    // The first report returns true and the second returns false, so the export is cancelled at
    // its second report. Exactly two calls shows it reports nothing more after the cancel.
    uilib::setProgressResponder([&](const uilib::ProgressRequest&) { return ++calls < 2; });
    messages->shown.clear();
    frame->routeCommand(cmd::ExportAllXlsx);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(messages->shown.empty()) << messages->texts().join(u'|').toStdString();
    EXPECT_EQ(readAll(old), QByteArray("what was there before"));
    // Hidden files are listed too, so a temporary file left behind by the cancelled export would
    // make this check fail.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.xlsx")});
}

} // namespace
