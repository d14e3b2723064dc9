// Printing through the window: the report of the page shown and the curves,
// printed, previewed and exported as PDF through the framework's print loop
// on the application's one printer. PDFs are read back with poppler's
// pdfinfo and pdftotext, as a person filing the report would read them.
#include "DocumentFixture.h"

#include "common/TestFiles.h"
#include "curves/CChartLineView.h"
#include "docview/CPrintLoop.h"
#include "docview/CommandIds.h"
#include "docview/FileDialogSeam.h"
#include "i18n/LangKeys.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>

#include <memory>

namespace {

// Letter without margins: 5100 x 6600 units, 39 table lines a page.
const QPageLayout letter(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));

QString printText(int key)
{
    return languageText(1, langkeys::PrintDlg, key);
}

// Answers the file dialogs with `path` and counts them.
class FileAnswer
{
public:
    explicit FileAnswer(QString answer)
    {
        previous = uilib::setFileDialogResponder([this, answer](const uilib::FileDialogRequest& request) {
            requests.push_back(request);
            return answer;
        });
    }
    ~FileAnswer() { uilib::setFileDialogResponder(previous); }
    std::vector<uilib::FileDialogRequest> requests;

private:
    uilib::FileDialogResponder previous;
};

class PrintTest : public DocumentFixture
{
protected:
    // 100 rows a page, so the first page of a 250-row file is a full
    // 100-row page and its last one a short page of 50.
    QByteArray settingsFile() const override
    {
        return "[VantrelTool]\nLANGUAGEID=1\n[MaxRowSinglePage]\nMAXROW=100\n";
    }

    void SetUp() override
    {
        DocumentFixture::SetUp();
        app->printer().setPageLayout(letter);
    }

    CVantrelDoc* openSample(const QString& name, int valueColumns = 4)
    {
        SampleOptions options;
        options.rows = 250;
        options.valueColumns = valueColumns;
        CVantrelDoc* doc = open(sample(name, options));
        EXPECT_NE(doc, nullptr);
        return doc;
    }

    // File > Export as PDF into `path`, as the user runs it.
    PdfFacts exportPdf(const QString& path)
    {
        FileAnswer answer(path);
        EXPECT_TRUE(frame->routeCommand(cmd::ExportPdf));
        EXPECT_EQ(answer.requests.size(), 1u);
        return readPdf(path);
    }

    CChartLineView* showCurves(CVantrelDoc* doc)
    {
        frame->resize(1100, 700);
        EXPECT_TRUE(frame->routeCommand(cmd::DrawCurves));
        frame->updateCommandUI();
        for (CView* v : doc->views())
            if (auto* curves = qobject_cast<CChartLineView*>(v))
                return curves;
        ADD_FAILURE() << "no curve view";
        return nullptr;
    }

    bool enabled(int command)
    {
        frame->updateCommandUI();
        return app->commandAction(command)->isEnabled();
    }
};

TEST_F(PrintTest, AlarmFilesAndOperationLogsPrintNothing)
{
    const QString alarms = sample(QStringLiteral("alarms.db"), SampleOptions::Alarms, 50);
    const QString oplog = sample(QStringLiteral("oplog.db"), SampleOptions::OperationLogs, 50);
    for (const QString& path : {alarms, oplog}) {
        CVantrelDoc* doc = open(path);
        ASSERT_NE(doc, nullptr);
        for (int command : {cmd::FilePrint, cmd::FilePrintDirect, cmd::FilePrintPreview, cmd::ExportPdf}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QFileInfo(path).fileName()).arg(command).toStdString());
            int dialogs = 0;
            DialogAnswer noDialog([&](QDialog&) {
                ++dialogs;
                return int(QDialog::Rejected);
            });
            FileAnswer file(work->path(QStringLiteral("out.pdf")));
            messages->shown.clear();
            EXPECT_TRUE(frame->routeCommand(command));
            ASSERT_EQ(messages->texts(), QStringList{printText(langkeys::PrintDlgKey::SampleDataOnly)});
            EXPECT_EQ(messages->shown.front().owner, frame);
            EXPECT_EQ(dialogs, 0);
            EXPECT_TRUE(file.requests.empty());
            EXPECT_FALSE(QFile::exists(work->path(QStringLiteral("out.pdf"))));
        }
        close(doc);
    }
}

TEST_F(PrintTest, ReportOfThePageShownAsPdf)
{
    // A 100-row page on Letter: 39 lines, blocks of 39, 39 and 22 rows.
    // With eight value columns (6 fit beside the key and the time) every
    // block takes two pages side by side, both repeating key and time.
    const struct {
        int valueColumns;
        int pages;
        // page -> what its text holds and must not hold
        std::vector<std::pair<QStringList, QStringList>> texts;
    } cases[] = {
        {4,
         3,
         {{{"line4", "RecordNo", "CollectTime", "Value1", "Value4", "Page 1 of 3", "2026-01-01 08:00:38"},
           {"2026-01-01 08:00:39"}},
          {{"Page 2 of 3", "2026-01-01 08:00:39", "2026-01-01 08:01:17"}, {"2026-01-01 08:01:18"}},
          // Only the rows of the page shown: key 100 is its last.
          {{"Page 3 of 3", "2026-01-01 08:01:18", "2026-01-01 08:01:39"}, {"2026-01-01 08:01:40"}}}},
        {8,
         6,
         {{{"line8", "Value1", "Value6", "Page 1 of 6", "2026-01-01 08:00:38"}, {"Value7"}},
          {{"RecordNo", "CollectTime", "Value7", "Value8", "Page 2 of 6", "2026-01-01 08:00:38"}, {"Value6"}},
          {{"Value1", "Page 3 of 6", "2026-01-01 08:00:39"}, {"Value7"}},
          {{"Value8", "Page 4 of 6", "2026-01-01 08:01:17"}, {"Value1"}},
          {{"Value6", "Page 5 of 6", "2026-01-01 08:01:39"}, {"Value8"}},
          {{"Value8", "Page 6 of 6", "2026-01-01 08:01:39"}, {"Value6"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.valueColumns);
        const QString name = QStringLiteral("line%1").arg(c.valueColumns);
        CVantrelDoc* doc = openSample(name + QStringLiteral(".db"), c.valueColumns);
        ASSERT_NE(doc, nullptr);
        const QString pdf = work->path(name + QStringLiteral(".pdf"));
        const PdfFacts facts = exportPdf(pdf);
        ASSERT_TRUE(facts.read);
        EXPECT_EQ(facts.pages, c.pages);
        EXPECT_EQ(facts.title, name);
        EXPECT_TRUE(facts.pageSize.contains(QLatin1String("612 x 792"))) << facts.pageSize.toStdString();
        ASSERT_EQ(facts.pageTexts.size(), qsizetype(c.texts.size()));
        for (size_t p = 0; p < c.texts.size(); ++p) {
            for (const QString& held : c.texts[p].first)
                EXPECT_TRUE(facts.pageTexts[qsizetype(p)].contains(held)) << "page " << p + 1 << ": " << held.toStdString();
            for (const QString& absent : c.texts[p].second)
                EXPECT_FALSE(facts.pageTexts[qsizetype(p)].contains(absent))
                    << "page " << p + 1 << ": " << absent.toStdString();
        }
        EXPECT_TRUE(messages->shown.empty());
        // Nothing but the PDF itself is left beside it.
        EXPECT_EQ(QDir(work->path()).entryList({QStringLiteral("*.pdf*")}, QDir::Files),
                  QStringList{name + QStringLiteral(".pdf")});
        QFile::remove(pdf);
        close(doc);
    }
}

TEST_F(PrintTest, PrintSetupChoicesHoldForThePrintDialogAndThePreview)
{
    CVantrelDoc* doc = openSample(QStringLiteral("line.db"));
    ASSERT_NE(doc, nullptr);
    // Print setup turns the paper; the print dialog that follows shows the
    // same printer, which then prints to a file.
    const QString pdf = work->path(QStringLiteral("printed.pdf"));
    int printDialogs = 0;
    DialogAnswer answer([&](QDialog& dialog) {
        auto* print = qobject_cast<QPrintDialog*>(&dialog);
        if (!print)
            return int(QDialog::Rejected);
        ++printDialogs;
        if (printDialogs == 1) {
            print->printer()->setPageOrientation(QPageLayout::Landscape);
        } else {
            EXPECT_EQ(print->printer()->pageLayout().orientation(), QPageLayout::Landscape);
            print->printer()->setOutputFormat(QPrinter::PdfFormat);
            print->printer()->setOutputFileName(pdf);
        }
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(frame->routeCommand(cmd::FilePrintSetup));
    EXPECT_TRUE(frame->routeCommand(cmd::FilePrint));
    EXPECT_EQ(printDialogs, 2);
    // Across a Letter page: 5100 units high, 28 lines, four pages.
    const PdfFacts printed = readPdf(pdf);
    EXPECT_EQ(printed.pages, 4);
    EXPECT_TRUE(printed.pageSize.contains(QLatin1String("792 x 612"))) << printed.pageSize.toStdString();
    EXPECT_EQ(QDir(work->path()).entryList({QStringLiteral("*.pdf*")}, QDir::Files), QStringList{"printed.pdf"});

    // The preview shows the same pages on the same printer.
    int previewPages = -1;
    DialogAnswer preview([&](QDialog& dialog) {
        auto* widget = dialog.findChild<QPrintPreviewWidget*>();
        EXPECT_NE(widget, nullptr);
        if (widget) {
            widget->updatePreview();
            previewPages = widget->pageCount();
        }
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(frame->routeCommand(cmd::FilePrintPreview));
    EXPECT_EQ(previewPages, 4);
    EXPECT_TRUE(messages->shown.empty());
}

TEST_F(PrintTest, PaperTooNarrowWarnsOnceAndStillPrints)
{
    CVantrelDoc* doc = openSample(QStringLiteral("line.db"));
    ASSERT_NE(doc, nullptr);
    // Three inches: 1800 units, less than key, time and one column.
    app->printer().setPageLayout(QPageLayout(QPageSize(QSizeF(3, 11), QPageSize::Inch), QPageLayout::Portrait,
                                             QMarginsF(0, 0, 0, 0)));
    const PdfFacts facts = exportPdf(work->path(QStringLiteral("narrow.pdf")));
    EXPECT_EQ(messages->texts(), QStringList{printText(langkeys::PrintDlgKey::PaperTooNarrow)});
    EXPECT_EQ(messages->shown.front().owner, reportView(doc));
    // Every value column on a page of its own, three blocks of lines.
    EXPECT_EQ(facts.pages, 4 * 3);

    // The preview lays out again whenever it draws; it warns once.
    messages->shown.clear();
    DialogAnswer preview([](QDialog& dialog) {
        if (auto* widget = dialog.findChild<QPrintPreviewWidget*>()) {
            widget->updatePreview();
            widget->updatePreview();
        }
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(frame->routeCommand(cmd::FilePrintPreview));
    EXPECT_EQ(messages->texts(), QStringList{printText(langkeys::PrintDlgKey::PaperTooNarrow)});
}

TEST_F(PrintTest, ExportThatCannotWriteSaysSoAndCancelWritesNothing)
{
    CVantrelDoc* doc = openSample(QStringLiteral("line.db"));
    ASSERT_NE(doc, nullptr);
    {
        FileAnswer nowhere(work->path(QStringLiteral("no/such/folder/report.pdf")));
        EXPECT_TRUE(frame->routeCommand(cmd::ExportPdf));
    }
    EXPECT_EQ(messages->texts(), QStringList{languageText(1, langkeys::ExportDlg, langkeys::ExportDlgKey::CannotWrite)});
    messages->shown.clear();
    {
        FileAnswer cancel{QString()};
        EXPECT_TRUE(frame->routeCommand(cmd::ExportPdf));
    }
    EXPECT_TRUE(messages->shown.empty());
    // A name typed without the suffix gets it.
    {
        FileAnswer bare(work->path(QStringLiteral("bare")));
        EXPECT_TRUE(frame->routeCommand(cmd::ExportPdf));
        EXPECT_EQ(bare.requests.front().caption, printText(langkeys::PrintDlgKey::ExportPdfCaption));
    }
    EXPECT_EQ(readPdf(work->path(QStringLiteral("bare.pdf"))).pages, 3);
}

TEST_F(PrintTest, CurvesPrintAsShownOnOnePage)
{
    CVantrelDoc* doc = openSample(QStringLiteral("line.db"));
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(enabled(cmd::FilePrint));
    EXPECT_FALSE(enabled(cmd::PrintCurves));
    CChartLineView* view = showCurves(doc);
    ASSERT_NE(view, nullptr);
    // Print report belongs to the report, print curves to the curves;
    // preview and Export as PDF act on the view in front.
    EXPECT_FALSE(enabled(cmd::FilePrint));
    EXPECT_TRUE(enabled(cmd::PrintCurves));
    EXPECT_TRUE(enabled(cmd::FilePrintPreview));
    EXPECT_TRUE(enabled(cmd::ExportPdf));

    // A chart wider than high goes across the paper, as the command line
    // prints it; the report's pages stay upright.
    const PdfFacts facts = exportPdf(work->path(QStringLiteral("curves.pdf")));
    EXPECT_EQ(facts.pages, 1);
    EXPECT_TRUE(facts.pageSize.contains(QLatin1String("792 x 612"))) << facts.pageSize.toStdString();
    ASSERT_EQ(facts.pageTexts.size(), 1);
    // The chart's title and legend.
    for (const char* held : {"line", "Value1", "Value4"})
        EXPECT_TRUE(facts.pageTexts[0].contains(QLatin1String(held))) << held;

    const QString printed = work->path(QStringLiteral("curves-printed.pdf"));
    DialogAnswer answer([&](QDialog& dialog) {
        auto* print = qobject_cast<QPrintDialog*>(&dialog);
        if (!print)
            return int(QDialog::Rejected);
        print->printer()->setOutputFormat(QPrinter::PdfFormat);
        print->printer()->setOutputFileName(printed);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(frame->routeCommand(cmd::PrintCurves));
    const PdfFacts onPrinter = readPdf(printed);
    EXPECT_EQ(onPrinter.pages, 1);
    EXPECT_TRUE(onPrinter.pageSize.contains(QLatin1String("792 x 612"))) << onPrinter.pageSize.toStdString();
    EXPECT_EQ(app->printer().pageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_TRUE(messages->shown.empty());

    // The preview shows the chart across the paper too.
    QPageLayout::Orientation previewed = QPageLayout::Portrait;
    {
        DialogAnswer preview([&](QDialog& dialog) {
            if (auto* widget = dialog.findChild<QPrintPreviewWidget*>()) {
                widget->updatePreview();
                previewed = widget->orientation();
            }
            return int(QDialog::Rejected);
        });
        EXPECT_TRUE(frame->routeCommand(cmd::FilePrintPreview));
    }
    EXPECT_EQ(previewed, QPageLayout::Landscape);

    // Once the user chose the paper in print setup, that is what prints.
    {
        DialogAnswer setup([](QDialog& dialog) {
            if (auto* print = qobject_cast<QPrintDialog*>(&dialog))
                print->printer()->setPageOrientation(QPageLayout::Portrait);
            return int(QDialog::Accepted);
        });
        EXPECT_TRUE(frame->routeCommand(cmd::FilePrintSetup));
    }
    const PdfFacts chosen = exportPdf(work->path(QStringLiteral("curves-upright.pdf")));
    EXPECT_TRUE(chosen.pageSize.contains(QLatin1String("612 x 792"))) << chosen.pageSize.toStdString();
}

// The chart the window prints and the one vantrel-cli writes are one chart:
// on the same paper and at the same size they are the same picture, with a
// fixed value range from the settings file they share.
TEST_F(PrintTest, CommandLineDrawsTheChartTheWindowPrints)
{
    work->writeFile(QStringLiteral("RoruDize.ini"),
                    settingsFile() + "[LineSet]\nRANGETYPE=1\nRANGEMIN=0\nRANGEMAX=120\nRANGEUNIT=10\n");
    const QString file = sample(QStringLiteral("line.db"), SampleOptions::Samples, 250);
    CVantrelDoc* doc = open(file);
    ASSERT_NE(doc, nullptr);
    CChartLineView* view = showCurves(doc);
    ASSERT_NE(view, nullptr);
    // The command line's paper, and the chart at the size it lays it out.
    const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                         QPageLayout::Millimeter);
    view->chart()->setFixedSize(a4.paintRectPixels(96).size());
    QApplication::processEvents();
    ASSERT_EQ(view->chart()->size(), a4.paintRectPixels(96).size());

    const QString window = work->path(QStringLiteral("window.pdf"));
    ASSERT_EQ(CPrintLoop::exportPdf(*view, window, a4), CPrintLoop::Result::Printed);
    const QString cli = work->path(QStringLiteral("cli.pdf"));
    const CliResult r = runCli({"pdf", file, cli, "--curves", "--rows-per-page", "100", "--language", "1"}, work->path());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    const auto render = [this](const QString& pdf) {
        const QString prefix = pdf + QStringLiteral(".page");
        QProcess pdftoppm;
        pdftoppm.start(QStringLiteral("pdftoppm"), {"-r", "60", "-png", "-singlefile", pdf, prefix});
        EXPECT_TRUE(pdftoppm.waitForFinished(60000));
        return QImage(prefix + QStringLiteral(".png"));
    };
    const QImage printed = render(window);
    const QImage written = render(cli);
    ASSERT_FALSE(printed.isNull());
    EXPECT_EQ(printed, written);
    const PdfFacts facts = readPdf(cli);
    for (const char* held : {"line", "Value1", "Value4", "120"})
        EXPECT_TRUE(facts.pageTexts.value(0).contains(QLatin1String(held))) << held;
}

TEST_F(PrintTest, ExportAsPdfSitsInTheFileMenuWithItsOwnText)
{
    QAction* item = app->commandAction(cmd::ExportPdf);
    EXPECT_EQ(item->text(), languageText(1, langkeys::ExportDlg, langkeys::ExportDlgKey::ExportPdfItem));
    EXPECT_FALSE(enabled(cmd::ExportPdf));
    // The numbered items around it keep their texts.
    EXPECT_EQ(app->commandAction(cmd::FilePrintSetup)->text(), languageText(1, langkeys::MenuBar, 12));
    EXPECT_EQ(app->commandAction(cmd::AppExit)->text(), languageText(1, langkeys::MenuBar, 14));
}

} // namespace
