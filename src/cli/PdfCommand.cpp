#include "cli/PdfCommand.h"

#include "cli/CliSupport.h"
#include "print/CReportPagePainter.h"
#include "print/PdfFile.h"
#include "print/ReportPrintSource.h"
#include "store/CDataOperator.h"
#include "store/OutputNames.h"
#include "util/DataFiles.h"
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

// Set by the build when the window library is built and linked.
#ifndef VANTREL_CLI_CURVES
#define VANTREL_CLI_CURVES 0
#endif

#if VANTREL_CLI_CURVES
#include "curves/CChartLineView.h"
#include "document/CVantrelDoc.h"
#include "docview/CPrintLoop.h"
#include "docview/MessageSeam.h"
#endif

namespace {

const QString curvesFlag = QStringLiteral("--curves");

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
    const QString indexFile = findDataFile(QStringLiteral("Language/Language.xml"));
    if (indexFile.isEmpty())
        return nullptr;
    auto texts = std::make_unique<CMultiLang>();
    if (texts->setLangFile(indexFile) < 0)
        return nullptr;
    const QString name = texts->findText(QString::fromUtf16(langkeys::LanguageIndex), QString::number(index));
    if (name.isEmpty() || texts->setLangFile(QFileInfo(indexFile).dir().filePath(name)) < 0)
        return nullptr;
    setLangTexts(texts.get());
    return texts;
}

int writeReport(const CDataOperator& store, const QString& file, const QString& out)
{
    QString footer = langText(langkeys::PrintDlg, langkeys::PageFooterFormat);
    if (footer.isEmpty())
        footer = QStringLiteral("Page %d of %d");
    const ReportPrintSource source = ReportPrintSource::fromStore(store, fileTitle(file), footer);
    bool narrow = false;
    QString error;
    const bool written = pdffile::write(out, source.title, paper(false), [&](QPdfWriter& writer) {
        QPainter painter;
        if (!painter.begin(&writer))
            return false;
        CReportPagePainter report;
        if (!report.begin(painter, source) || report.pageCount() <= 0)
            return false;
        narrow = report.layout()->tooNarrow();
        const int pages = report.pageCount();
        for (int p = 1; p <= pages; ++p) {
            if (p > 1 && !writer.newPage())
                return false;
            report.paintPage(painter, p, pages);
        }
        return painter.end();
    }, &error);
    if (!written)
        return cli::fail(out, error);
    if (narrow)
        std::fprintf(stderr, "vantrel-cli: %s: the paper is too narrow for the widest column; it runs past the margin\n",
                     out.toLocal8Bit().constData());
    return cli::Ok;
}

#if VANTREL_CLI_CURVES
int writeCurves(const QString& file, const QString& out, int page, int rowsPerPage)
{
    // The document shows its messages as the window would; here they go
    // to stderr, and nobody waits on a box.
    const uilib::MessageResponder previous = uilib::setMessageResponder([](const uilib::MessageRequest& request) {
        std::fprintf(stderr, "vantrel-cli: %s\n", request.text.toLocal8Bit().constData());
        return uilib::MessageAnswer::Ok;
    });
    int result = cli::Ok;
    {
        // The chart the application draws for this page, with the curve
        // range of the settings file, laid out at screen resolution on the
        // shape of the paper so its text prints at the size it is read.
        // No temporary folder: the command only reads, and keeps no journal.
        DocumentSettings settings;
        settings.rowsPerPage = rowsPerPage;
        settings.readOnly = true;
        CVantrelDoc doc(settings);
        doc.SetPathName(file, false);
        if (!doc.OnOpenDocument(file) || (page != 1 && doc.openPage(page) != CVantrelDoc::PageOpened)) {
            result = cli::fail(file, QStringLiteral("the page cannot be read"));
        } else {
            CChartLineView view;
            doc.AddView(&view);
            const QPageLayout layout = paper(true);
            view.resize(layout.paintRectPixels(96).size());
            view.setAttribute(Qt::WA_DontShowOnScreen);
            view.show();
            view.OnInitialUpdate();
            QString error;
            if (CPrintLoop::exportPdf(view, out, layout, QString(), &error) != CPrintLoop::Result::Printed)
                result = cli::fail(out, error.isEmpty() ? QStringLiteral("the curves cannot be drawn") : error);
            doc.RemoveView(&view);
        }
    }
    uilib::setMessageResponder(previous);
    return result;
}
#endif

} // namespace

bool pdfNeedsWidgets(const QStringList& commandLine)
{
    return pdfCanDrawCurves() && commandLine.size() > 1 && commandLine[1] == QLatin1String("pdf")
        && commandLine.contains(curvesFlag);
}

bool pdfCanDrawCurves()
{
    return VANTREL_CLI_CURVES != 0;
}

int runPdfCommand(QStringList args)
{
    QString pageText;
    QString languageText = QStringLiteral("0");
    bool onePage = false;
    int rowsPerPage = 1000;
    if (!cli::takeRowsPerPage(args, &rowsPerPage))
        return cli::usage(QStringLiteral("pdf: ") + cli::rowsPerPageUsage());
    if (!cli::takeOption(args, QStringLiteral("--page"), &pageText, &onePage)
        || !cli::takeOption(args, QStringLiteral("--language"), &languageText))
        return cli::usage(QStringLiteral("pdf: an option is missing its value"));
    const bool curves = cli::takeFlag(args, curvesFlag);
    int page = 1;
    int language = 0;
    if (onePage && !cli::parseInt(pageText, 1, INT_MAX, &page))
        return cli::usage(QStringLiteral("pdf: --page takes a page number from 1"));
    if (!cli::parseInt(languageText, 0, 1, &language))
        return cli::usage(QStringLiteral("pdf: --language takes 0 (Simplified Chinese) or 1 (English)"));
    for (const QString& word : args) {
        if (word.startsWith(QLatin1String("--")))
            return cli::usage(QStringLiteral("pdf: unknown option ") + word);
    }
    if (args.size() != 2)
        return cli::usage(QStringLiteral("usage: vantrel-cli pdf FILE OUT.pdf [--page N] [--rows-per-page N] "
                                         "[--curves] [--language L]"));
    if (curves && !pdfCanDrawCurves())
        return cli::usage(QStringLiteral("pdf: this vantrel-cli was built without the window library; "
                                         "--curves needs it"));
    const QString& file = args[0];
    const QString& out = args[1];
    const QFileInfo source(file);
    if (source.exists() && QFileInfo(out).exists() && source.canonicalFilePath() == QFileInfo(out).canonicalFilePath())
        return cli::fail(out, QStringLiteral("is the data-record file itself"));

    // Read-only, as every command that only reads: a -wal beside the file
    // stays, unchecked and unremoved.
    CDataOperator store;
    DataFileKind kind = UnknownFile;
    if (const int rc = cli::openForReading(store, file, rowsPerPage, &kind))
        return rc;
    if (kind != SampleData)
        return cli::fail(file, QStringLiteral("only files of sampled data can be printed"));
    if (page > store.pageCount())
        return cli::fail(file, QStringLiteral("there is no page %1 (the file has %2)").arg(page).arg(store.pageCount()));
    if (page != 1 && store.readPage(page) != CDataOperator::PageRead)
        return cli::fail(file, QStringLiteral("page %1 cannot be read").arg(page));

    const std::unique_ptr<CMultiLang> texts = loadLanguage(language);
    int result = cli::Ok;
#if VANTREL_CLI_CURVES
    if (curves) {
        store.closeDataFile();
        result = writeCurves(file, out, page, rowsPerPage);
    } else
#endif
        result = writeReport(store, file, out);
    setLangTexts(nullptr);
    return result;
}
