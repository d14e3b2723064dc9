/*
 * Turns a data-record file into a PDF without opening a window. runPdfCommand parses and checks
 * the options, then takes one of two paths: it hands the whole file to writeAlarmAnalysis, or it
 * opens the file read-only, reads the chosen page and hands it to writeCurves or writeReport. Each
 * writer draws through pdffile::write, whose callback gets the QPdfWriter, begins a QPainter on
 * it, paints page after page with newPage between them, and returns the painter's end as its
 * result. loadLanguage installs the language texts before a writer runs, and setLangTexts(nullptr)
 * uninstalls them afterwards, while the returned CMultiLang is still alive.
 */
#include "cli/PdfCommand.h"

#include "alarms/CAlarmAnalysis.h"
#include "chart/CAlarmRateChart.h"
#include "chart/CCurveChart.h"
#include "chart/CurvePage.h"
#include "chart/CurveSettings.h"
#include "cli/CliSupport.h"
#include "print/AnalysisReport.h"
#include "print/CAnalysisReportPainter.h"
#include "print/CReportPagePainter.h"
#include "print/PrintUnits.h"
#include "print/PdfFile.h"
#include "print/ReportPrintSource.h"
#include "store/CDataOperator.h"
#include "store/OutputNames.h"
#include "util/DataFiles.h"
#include "util/Settings.h"
#include "i18n/CMultiLang.h"
#include "i18n/LangKeys.h"
#include "i18n/LangText.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <climits>
#include <memory>

namespace {

// Used both by the option parsing in runPdfCommand and by pdfNeedsWidgets, which sees the raw
// command line before any parsing, so both must spell the flags the same way.
const QString curvesFlag = QStringLiteral("--curves");
const QString alarmAnalysisFlag = QStringLiteral("--alarm-analysis");

// The paper of a batch report: A4 with 10 mm margins, upright for the
// table, across for the curves, whose time axis wants the width.
QPageLayout paper(bool curves)
{
    return QPageLayout(QPageSize(QPageSize::A4), curves ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
}

// The language texts the application shows in language `index` (0
// Simplified Chinese, 1 English), installed for langText; null when the
// language files are not found.
std::unique_ptr<CMultiLang> loadLanguage(int index)
{
    // Language.xml is an index: its LanguageIndex entry for the number gives the name of that
    // language's own file, which is looked up in the same folder. For index 1, the name listed
    // under "1" is loaded from the folder that holds Language.xml.
    const QString indexFile = findDataFile(QStringLiteral("Language/Language.xml"));
    if (indexFile.isEmpty())
        return nullptr;
    auto texts = std::make_unique<CMultiLang>();
    // setLangFile is called twice on the same object, first to read the index and then to replace
    // it with the language file. A negative result at either step leaves no texts installed.
    if (texts->setLangFile(indexFile) < 0)
        return nullptr;
    const QString name = texts->findText(QString::fromUtf16(langkeys::LanguageIndex), QString::number(index));
    if (name.isEmpty() || texts->setLangFile(QFileInfo(indexFile).dir().filePath(name)) < 0)
        return nullptr;
    // Installed before returning so that langText in the writers finds them. The caller keeps the
    // returned object alive until it calls setLangTexts(nullptr).
    setLangTexts(texts.get());
    return texts;
}

// Prints the page already read into store as the application's table report, on portrait paper,
// one PDF page per report page. It returns cli::Ok, or the failure code from cli::fail with the
// error text from pdffile::write.
int writeReport(const CDataOperator& store, const QString& file, const QString& out)
{
    // When the installed texts give no footer, the printf-style fallback is used; its two %d are
    // filled with the page number and the page count.
    QString footer = langText(langkeys::PrintDlg, langkeys::PageFooterFormat);
    if (footer.isEmpty())
        footer = QStringLiteral("Page %d of %d");
    const ReportPrintSource source = ReportPrintSource::fromStore(store, fileTitle(file), footer);
    // narrow is set inside the callback and read after it, so the warning is printed only once the
    // PDF has been written.
    bool narrow = false;
    QString error;
    const bool written = pdffile::write(out, source.title, paper(false), [&](QPdfWriter& writer) {
        QPainter painter;
        if (!painter.begin(&writer))
            return false;
        CReportPagePainter report;
        // A report with no pages makes the callback return false, which counts as a failed write.
        if (!report.begin(painter, source) || report.pageCount() <= 0)
            return false;
        narrow = report.layout()->tooNarrow();
        const int pages = report.pageCount();
        // Pages are numbered from 1, and newPage is called only before the second and later pages
        // because the writer already holds the first. For 3 pages the order is: paint 1, newPage,
        // paint 2, newPage, paint 3.
        for (int p = 1; p <= pages; ++p) {
            if (p > 1 && !writer.newPage())
                return false;
            report.paintPage(painter, p, pages);
        }
        return painter.end();
    }, &error);
    if (!written)
        return cli::fail(out, error);
    // Too narrow is only a warning: the PDF is kept and the exit status stays Ok.
    if (narrow)
        std::fprintf(stderr, "vantrel-cli: %s: the paper is too narrow for the widest column; it runs past the margin\n",
                     out.toLocal8Bit().constData());
    return cli::Ok;
}

// Draws the page in store as history curves on a single landscape A4 sheet titled title. It fails
// on the data file's path when there is nothing to draw, and on out when the write fails.
int writeCurves(const CDataOperator& store, const QString& title, const QString& out)
{
    // The chart the curve view draws of this page, as a file opened in the
    // window shows it first: every curve, the theme's colours, every row,
    // and the value range of the settings file. It is laid out at screen
    // resolution on the shape of the paper, so its text prints at the size
    // it is read.
    CurveSettings settings = CurveSettings::forColumns(store.page.columns);
    settings.range = settings::curveRange();
    // The page's rows are sampled at the settings' interval. A page that yields no value column is
    // refused before any PDF is started.
    const CurvePage data = CurvePage::fromStore(store, settings.sampleInterval);
    if (data.columns.empty())
        return cli::fail(store.filePath, QStringLiteral("the page has no value column to draw"));
    const QPageLayout layout = paper(true);
    CCurveChart chart;
    // paintRectPixels(96) is the printable area of landscape A4 inside the 10 mm margins, measured
    // at 96 dpi, so the widget takes the paper's shape in screen pixels.
    chart.resize(layout.paintRectPixels(96).size());
    chart.setCurves(data, settings, title);
    QString error;
    const bool written = pdffile::write(out, title, layout, [&](QPdfWriter& writer) {
        QPainter painter;
        if (!painter.begin(&writer))
            return false;
        // There is only one PDF page: the chart is painted once and no newPage is called.
        chart.paintOnPage(painter);
        return painter.end();
    }, &error);
    return written ? cli::Ok : cli::fail(out, error);
}

// The alarm analysis of the whole file as the analysis view prints it: the
// figures beside ISA-18.2's, the chart of raises per 10 minutes over the
// whole file, the top 10 with their texts in `alarmLanguage`, the
// chattering and the standing alarms. The pass reads on a read-only
// connection of its own.
int writeAlarmAnalysis(const QString& file, const QString& out, int alarmLanguage)
{
    CDataOperator store;
    store.shapeOnly = true;
    DataFileKind kind = UnknownFile;
    // A non-zero rc is already the exit code of a failure that has been reported, so it is passed
    // up unchanged.
    if (const int rc = cli::openForReading(store, file, 1000, &kind))
        return rc;
    if (kind != AlarmData)
        return cli::fail(file, QStringLiteral("holds no alarm records (AlarmTable); the alarm analysis needs them"));
    const PassSource source = PassSource::of(store);
    const auto texts = store.alarmTexts.find(alarmLanguage);
    // If the file has no texts for the chosen alarm language, an empty map is used rather than
    // failing the command.
    const AlarmTextsById alarmTexts = texts == store.alarmTexts.end() ? AlarmTextsById() : texts->second;
    // The source and the texts were copied out above, so the store's own connection can close
    // before the analysis runs.
    store.closeDataFile();

    CAlarmAnalysis analysis(source);
    Result result;
    {
        // The guard and the progress line live only for the run. An interrupt makes the callback
        // return false, which asks the run to stop, and leaving the block ends both before the PDF
        // is written.
        cli::InterruptGuard guard;
        cli::Progress progress(QStringLiteral("reading"));
        result = analysis.run([&](qint64 done) {
            progress.update(done, source.expectedRecords);
            return !cli::InterruptGuard::interrupted();
        });
    }
    // A cancelled run is reported as "cancelled"; any other failure is reported by its cause.
    if (!result)
        return cli::fail(file, result.cancelled() ? QStringLiteral("cancelled") : result.cause);
    const AlarmFigures& figures = analysis.figures();

    QString footer = langText(langkeys::PrintDlg, langkeys::PageFooterFormat);
    if (footer.isEmpty())
        footer = QStringLiteral("Page %d of %d");
    const QString title = fileTitle(file);
    AnalysisReport report = alarmAnalysisReport(figures, alarmTexts, title, footer);
    // The title is copied first because report is moved into the painter inside the callback and
    // cannot be read after the move.
    const QString documentTitle = report.title;
    QString error;
    const bool written = pdffile::write(out, documentTitle, paper(false), [&](QPdfWriter& writer) {
        QPainter painter;
        if (!painter.begin(&writer))
            return false;
        CAnalysisReportPainter pages;
        if (!pages.begin(painter, std::move(report)))
            return false;
        // The chart laid out at screen resolution on the shape of its box,
        // so its text prints at the size it is read.
        const QSize box = pages.chartBoxSize();
        CAlarmRateChart chart;
        // The box is in print units, and box * 96 / PerInch turns it into screen pixels: a box of
        // 2 * PerInch by PerInch becomes 192 by 96. std::max keeps each side at least 1 pixel when
        // the box is tiny or empty.
        chart.resize(std::max(1, box.width() * 96 / printunits::PerInch), std::max(1, box.height() * 96 / printunits::PerInch));
        chart.setRates(figures.raisesPer10Minutes, figures.firstRaise, figures.lastRaise, title);
        const int count = pages.pageCount();
        for (int p = 1; p <= count; ++p) {
            if (p > 1 && !writer.newPage())
                return false;
            // The painter calls back with the chart's rectangle on whichever page holds it, so the
            // chart is laid out once and reused.
            pages.paintPage(painter, p, count, [&chart](QPainter& on, const QRectF& rect) { chart.paintInRect(on, rect); });
        }
        return painter.end();
    }, &error);
    return written ? cli::Ok : cli::fail(out, error);
}

} // namespace

// Reads the raw argv words, with the program name first. The command is looked for at position 1,
// and the flags may be anywhere in the line.
bool pdfNeedsWidgets(const QStringList& commandLine)
{
    return commandLine.size() > 1 && commandLine[1] == QLatin1String("pdf")
           && (commandLine.contains(curvesFlag) || commandLine.contains(alarmAnalysisFlag));
}

int runPdfCommand(QStringList args)
{
    QString pageText;
    QString languageText = QStringLiteral("0");
    QString alarmLanguageText = QStringLiteral("0");
    // onePage records whether --page was given at all; without it, page stays 1.
    bool onePage = false;
    int rowsPerPage = 1000;
    // Each option is removed from args as it is parsed, so the words left at the end must be
    // exactly FILE and OUT.
    if (!cli::takeRowsPerPage(args, &rowsPerPage))
        return cli::usage(QStringLiteral("pdf: ") + cli::rowsPerPageUsage());
    if (!cli::takeOption(args, QStringLiteral("--page"), &pageText, &onePage)
        || !cli::takeOption(args, QStringLiteral("--language"), &languageText)
        || !cli::takeOption(args, QStringLiteral("--alarm-language"), &alarmLanguageText))
        return cli::usage(QStringLiteral("pdf: an option is missing its value"));
    const bool curves = cli::takeFlag(args, curvesFlag);
    const bool alarmAnalysis = cli::takeFlag(args, alarmAnalysisFlag);
    int page = 1;
    int language = 0;
    // --page is parsed only when it is present. Its upper bound, the file's page count, is checked
    // only after the file is opened.
    if (onePage && !cli::parseInt(pageText, 1, INT_MAX, &page))
        return cli::usage(QStringLiteral("pdf: --page takes a page number from 1"));
    if (!cli::parseInt(languageText, 0, 1, &language))
        return cli::usage(QStringLiteral("pdf: --language takes 0 (Simplified Chinese) or 1 (English)"));
    int alarmLanguage = 0;
    if (!cli::parseInt(alarmLanguageText, 0, 7, &alarmLanguage))
        return cli::usage(QStringLiteral("pdf: --alarm-language takes 0 to 7"));
    // The alarm analysis always covers the whole file, so a page or curves request alongside it is
    // a usage error rather than being ignored.
    if (alarmAnalysis && (curves || onePage))
        return cli::usage(QStringLiteral("pdf: --alarm-analysis covers the whole file; it takes neither --curves nor --page"));
    // Any word still starting with -- once all known options are taken is unknown. This check runs
    // before the word count so that a misspelt option is named instead of only printing the usage
    // line.
    for (const QString& word : args) {
        if (word.startsWith(QLatin1String("--")))
            return cli::usage(QStringLiteral("pdf: unknown option ") + word);
    }
    if (args.size() != 2)
        return cli::usage(QStringLiteral("usage: vantrel-cli pdf FILE OUT.pdf [--page N] [--rows-per-page N] "
                                         "[--curves | --alarm-analysis [--alarm-language L]] [--language L]"));
    const QString& file = args[0];
    const QString& out = args[1];
    const QFileInfo source(file);
    // The paths are compared only when both files exist: writing the PDF over the data file would
    // destroy it, and an OUT that does not exist yet cannot be that file.
    if (source.exists() && QFileInfo(out).exists() && source.canonicalFilePath() == QFileInfo(out).canonicalFilePath())
        return cli::fail(out, QStringLiteral("is the data-record file itself"));

    if (alarmAnalysis) {
        // The texts are loaded only after parsing, so usage errors need no language files. A
        // missing language file leaves the texts unset but does not fail the command.
        const std::unique_ptr<CMultiLang> texts = loadLanguage(language);
        const int result = writeAlarmAnalysis(file, out, alarmLanguage);
        // Cleared before texts goes out of scope, so the installed pointer never outlives its
        // object.
        setLangTexts(nullptr);
        return result;
    }

    // Read-only, as every command that only reads: a -wal beside the file
    // stays, unchecked and unremoved.
    CDataOperator store;
    DataFileKind kind = UnknownFile;
    if (const int rc = cli::openForReading(store, file, rowsPerPage, &kind))
        return rc;
    if (kind != SampleData)
        return cli::fail(file, QStringLiteral("only files of sampled data can be printed"));
    // page defaults to 1, so a file with no pages fails here with "there is no page 1 (the file
    // has 0)".
    if (page > store.pageCount())
        return cli::fail(file, QStringLiteral("there is no page %1 (the file has %2)").arg(page).arg(store.pageCount()));
    // Only pages other than 1 are read here; for page 1 the store is used as openForReading left
    // it.
    if (page != 1 && store.readPage(page) != CDataOperator::PageRead)
        return cli::fail(file, QStringLiteral("page %1 cannot be read").arg(page));

    const std::unique_ptr<CMultiLang> texts = loadLanguage(language);
    const int result = curves ? writeCurves(store, fileTitle(file), out) : writeReport(store, file, out);
    setLangTexts(nullptr);
    return result;
}
