/*
 * Carries out the export and import commands. Export reads one data-record file and writes one
 * page or all pages as CSV, as an xlsx workbook, or as CSV on standard output; import turns a CSV
 * file into a new data-record file and prints its path. Both take their options out of the
 * argument list first, refuse leftover "--" words, then run the work under an InterruptGuard with
 * a Progress bar whose callback, built by progressTo, turns an interrupt into a cancel. A failed
 * CsvResult becomes one stderr line naming the file at fault.
 */
#include "cli/CsvCommands.h"

#include "cli/CliSupport.h"
#include "csv/CsvExport.h"
#include "csv/CsvImport.h"
#include "store/CDataOperator.h"
#include "xlsx/XlsxExport.h"

#include "util/FdStreamBuf.h"
#include "util/NewFile.h"

#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <ostream>
#include <unistd.h>

namespace {

CsvProgress progressTo(cli::Progress& bar)
{
    // Returning false asks the export or import to stop; bar is captured by reference, so it must
    // outlive the work.
    return [&bar](qint64 done, qint64 total) {
        bar.update(done, total);
        return !cli::InterruptGuard::interrupted();
    };
}

// The failure line names a file; the writer's own texts do not.
int reportFailure(const CsvResult& result, const QString& file)
{
    if (result.cancelled)
        return cli::fail(file, QStringLiteral("cancelled"));
    QString cause = result.detail;
    // Strips a leading "file: " so the name is not printed twice, e.g. "data.db: page 3 ..." is
    // reported as "page 3 ..." under data.db.
    if (cause.startsWith(file + QStringLiteral(": ")))
        cause = cause.mid(file.size() + 2);
    return cli::fail(file, cause);
}

} // namespace

int runExportCommand(const QStringList& arguments)
{
    QStringList args = arguments;
    QString pageText;
    // Language 0 unless --alarm-language says otherwise.
    QString languageText = QStringLiteral("0");
    QString encodingText;
    QString formatText;
    bool onePage = false;
    bool encodingGiven = false;
    bool formatGiven = false;
    int rowsPerPage = 1000;
    if (!cli::takeRowsPerPage(args, &rowsPerPage))
        return cli::usage(QStringLiteral("export: ") + cli::rowsPerPageUsage());
    if (!cli::takeOption(args, QStringLiteral("--page"), &pageText, &onePage)
        || !cli::takeOption(args, QStringLiteral("--alarm-language"), &languageText)
        || !cli::takeOption(args, QStringLiteral("--encoding"), &encodingText, &encodingGiven)
        || !cli::takeOption(args, QStringLiteral("--format"), &formatText, &formatGiven))
        return cli::usage(QStringLiteral("export: an option is missing its value"));
    int page = 1;
    int alarmLanguage = 0;
    // page stays 1 without --page; with it the number must be 1 or more.
    if (onePage && !cli::parseInt(pageText, 1, INT_MAX, &page))
        return cli::usage(QStringLiteral("export: --page takes a page number from 1"));
    if (!cli::parseInt(languageText, 0, 7, &alarmLanguage))
        return cli::usage(QStringLiteral("export: --alarm-language takes 0 to 7"));
    // Runs before the count check, so a mistyped option is named instead of being reported as a
    // wrong number of arguments.
    for (const QString& word : args) {
        if (word.startsWith(QLatin1String("--")))
            return cli::usage(QStringLiteral("export: unknown option ") + word);
    }
    if (args.size() != 2)
        return cli::usage(QStringLiteral("export needs FILE and OUT (a .csv or .xlsx file, or - for standard output)"));
    const QString& file = args[0];
    const QString& out = args[1];
    const bool toStandardOutput = out == QLatin1String("-");
    CsvExport::Encoding encoding = CsvExport::Encoding::Utf8;
    if (encodingGiven && !CsvExport::encodingFromName(encodingText, &encoding))
        return cli::usage(QStringLiteral("export: --encoding takes utf-8, utf-8-bom or gb18030"));
    // Without --format the name decides: a workbook for OUT.xlsx.
    bool workbook = !formatGiven && out.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
    // --format wins over the name, case-insensitively: OUT.xlsx with --format csv gives CSV.
    if (formatGiven) {
        if (formatText.compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
            workbook = true;
        else if (formatText.compare(QLatin1String("csv"), Qt::CaseInsensitive) != 0)
            return cli::usage(QStringLiteral("export: --format takes csv or xlsx"));
    }
    if (workbook && encodingGiven)
        return cli::usage(QStringLiteral("export: --encoding is for CSV; a workbook has its own"));
    if (workbook && toStandardOutput)
        return cli::usage(QStringLiteral("export: a workbook cannot go to standard output"));
    // Checked before the file is opened, so no work is done for an output that cannot take it.
    if (toStandardOutput && cli::standardOutputClosed())
        return cli::failStandardOutput(EBADF);

    CDataOperator store;
    DataFileKind kind = UnknownFile;
    if (const int rc = cli::openForReading(store, file, rowsPerPage, &kind))
        return rc;
    // openForReading has read page 1; any other page is read here so a bad --page fails before
    // output starts. With an error code the page is damaged; without one it lies past the end.
    if (page > 1 && store.readPage(page) < 0) {
        if (store.errorCode != 0)
            return cli::fail(file, QStringLiteral("page %1 cannot be read: %2").arg(page).arg(cli::storeProblem(store)));
        return cli::fail(file, QStringLiteral("page %1 does not exist (pages: %2)").arg(page).arg(store.pageCount()));
    }

    const auto texts = store.alarmTexts.find(alarmLanguage);
    const CsvExport::AlarmTextMap noTexts;
    // A language without texts exports with an empty map.
    const CsvExport::AlarmTextMap& alarmTexts = texts != store.alarmTexts.end() ? texts->second : noTexts;
    const CsvExport::PageView view{store.page, store.fileKind, CsvExport::displayColumnCount(store), alarmTexts,
                                   store.filePath};

    // The guard spans the whole write; the inner scope ends the bar, and with it its stderr line,
    // before any failure message.
    cli::InterruptGuard guard;
    CsvResult result;
    {
        cli::Progress bar(QStringLiteral("export"));
        if (toStandardOutput) {
            // Straight onto descriptor 1 with a large buffer (std::cout would
            // hand every field to stdio on its own), keeping the errno of a
            // failed write for the message.
            FdStreamBuf buffer(STDOUT_FILENO);
            std::ostream stream(&buffer);
            result = onePage ? CsvExport::exportPage(stream, view, encoding)
                             : CsvExport::exportAll(stream, store, view, progressTo(bar), encoding);
            // Pushes out the buffer's last block so a failed write shows in buffer.error().
            stream.flush();
            // A cancelled export is reported as cancelled, not as an output error.
            if (buffer.error() != 0 && !result.cancelled)
                return cli::failStandardOutput(buffer.error());
        } else if (workbook) {
            result = onePage ? XlsxExport::exportPage(out, store, view)
                             : XlsxExport::exportAll(out, store, view, progressTo(bar));
        } else {
            result = onePage ? CsvExport::exportPage(out, view, encoding)
                             : CsvExport::exportAll(out, store, view, progressTo(bar), encoding);
        }
    }
    if (result.ok)
        return cli::Ok;
    // Module "InfoDlg" marks nothing to export rather than a write failure.
    if (result.module == QLatin1String("InfoDlg"))
        return cli::fail(file, QStringLiteral("no data to export (it needs records and more than two columns)"));
    // A page that could not be read is the source's fault, not the output's.
    if (result.detail.startsWith(file + QStringLiteral(": ")))
        return reportFailure(result, file);
    return reportFailure(result, toStandardOutput ? QStringLiteral("standard output") : out);
}

int runImportCommand(const QStringList& arguments)
{
    QStringList args = arguments;
    QString out;
    bool outGiven = false;
    if (!cli::takeOption(args, QStringLiteral("--out"), &out, &outGiven) || (outGiven && out.isEmpty()))
        return cli::usage(QStringLiteral("import: --out needs a file name"));
    // A trailing slash counts as a folder even when no such folder exists.
    if (outGiven && (QFileInfo(out).isDir() || out.endsWith(u'/')))
        return cli::usage(QStringLiteral("import: --out names a folder; it needs a file name"));
    QString encodingName;
    bool encodingGiven = false;
    CsvImport::Encoding encoding = CsvImport::Encoding::Auto;
    if (!cli::takeOption(args, QStringLiteral("--encoding"), &encodingName, &encodingGiven)
        || (encodingGiven && !CsvImport::parseEncoding(encodingName, &encoding)))
        return cli::usage(QStringLiteral("import: --encoding takes utf-8, utf-16, utf-16le, utf-16be or gb18030"));
    for (const QString& word : args) {
        if (word.startsWith(QLatin1String("--")))
            return cli::usage(QStringLiteral("import: unknown option ") + word);
    }
    if (args.size() != 1)
        return cli::usage(QStringLiteral("import needs one CSV file"));
    const QString& csv = args[0];

    cli::InterruptGuard guard;
    CsvResult result;
    {
        cli::Progress bar(QStringLiteral("import"));
        result = CsvImport::importCsv(csv, out, progressTo(bar), encoding);
    }
    // Cancelled runs and failures that name the CSV fall through to reportFailure below.
    if (!result.ok && !result.cancelled && !result.detail.startsWith(csv + QStringLiteral(": "))) {
        // Writing the new file failed: the detail names that file.
        std::fprintf(stderr, "vantrel-cli: %s\n", result.detail.toLocal8Bit().constData());
        return cli::Failed;
    }
    if (!result.ok)
        return reportFailure(result, csv);
    // The new file's path is the command's result; finishOutput removes the file if this line
    // cannot be written.
    cli::out(result.newPath);
    return cli::finishOutput(result.newPath) ? cli::Ok : cli::Failed;
}
