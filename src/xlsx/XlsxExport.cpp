#include "xlsx/XlsxExport.h"

#include "csv/ExportRecords.h"
#include "csv/ReplaceFile.h"
#include "store/CDataOperator.h"
#include "util/NewFile.h"
#include "xlsx/StderrCapture.h"
#include "xlsx/WorkbookCheck.h"
#include "xlsx/XlsxCells.h"

#include <QFileInfo>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace XlsxExport {
namespace {

const QString exportModule = QStringLiteral("ExportDlg");
constexpr int doneKey = 13;
// Excel's limit on the text of one cell, in characters.
constexpr qsizetype maxCellText = 32767;

QString sheetBaseName(const QString& tableName)
{
    // Excel refuses these characters in sheet names and names over 31
    // characters; room is left for " (n)" on the sheets that follow.
    QString name = tableName;
    for (QChar c : QStringLiteral("[]:*?/\\"))
        name.replace(c, u'_');
    if (name.startsWith(u'\''))
        name[0] = u'_';
    if (name.endsWith(u'\''))
        name[name.size() - 1] = u'_';
    name = name.left(24).trimmed();
    return name.isEmpty() ? QStringLiteral("Records") : name;
}

// One workbook being written. Rows go to the current sheet until it is
// full; then a new sheet with the header follows. Nothing reaches the
// target name before close() succeeds.
class Workbook
{
public:
    Workbook(const QString& path, const QString& tempFolder, const QString& sheetName,
             const ExportRecords::Fields& header, qint64 recordsPerSheet)
        : header(header)
        , baseName(sheetName)
        , recordsPerSheet(std::max<qint64>(recordsPerSheet, 1))
        , temporaryFolder(systemPath(tempFolder))
        , path(path)
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        // Row data waits in temporary files until close; beside the target
        // they use the disk the workbook goes to, not a /tmp that may be
        // memory.
        options.tmpdir = temporaryFolder.data();
        StderrCapture messages;
        book = workbook_new_opt(systemPath(path).c_str(), &options);
        if (!book) {
            error = messages.systemError();
            return;
        }
        bold = workbook_add_format(book);
        format_set_bold(bold);
        seconds = workbook_add_format(book);
        format_set_num_format(seconds, "yyyy-mm-dd hh:mm:ss");
        milliseconds = workbook_add_format(book);
        format_set_num_format(milliseconds, "yyyy-mm-dd hh:mm:ss.000");
    }

    ~Workbook()
    {
        // Without close() (a failure or a cancel) nothing is written; the
        // row files go with the workbook.
        if (book)
            lxw_workbook_free(book);
    }

    bool isOpen() const { return book != nullptr; }
    const QString& errorText() const { return error; }

    bool record(const ExportRecords::Fields& fields)
    {
        if (!sheet || row > recordsPerSheet) {
            if (!newSheet())
                return false;
        }
        for (size_t column = 0; column < fields.size(); ++column) {
            if (!cell(lxw_col_t(column), fields[column]))
                return false;
        }
        if (row == 1)
            setWidths(fields);
        // The library writes each finished row into the sheet's temporary
        // file and never looks at the result (see WorkbookCheck.h); a
        // failed write shows only in the stream's error flag, with errno
        // still the write's. Stopping here says why and writes no more.
        if (sheet->optimize_tmpfile && std::ferror(sheet->optimize_tmpfile))
            return fail(systemErrorText(errno));
        ++row;
        ++records;
        return true;
    }

    bool close()
    {
        if (!sheet && !newSheet()) // a header-only workbook still has its sheet
            return false;
        // The last row of each sheet still waits in memory: written and
        // flushed here, where a failure can be seen (the library's own
        // call at close then finds nothing left to write).
        for (lxw_worksheet* written : sheetList) {
            lxw_worksheet_write_single_row(written);
            if (written->optimize_tmpfile
                && (std::fflush(written->optimize_tmpfile) != 0 || std::ferror(written->optimize_tmpfile)))
                return fail(systemErrorText(errno));
        }
        StderrCapture messages;
        const lxw_error result = workbook_close(book);
        book = nullptr;
        if (result != LXW_NO_ERROR) {
            const QString system = messages.systemError();
            return fail(system.isEmpty() ? QString::fromUtf8(lxw_strerror(result)) : system);
        }
        const QString incomplete = incompleteWorkbook(path);
        if (!incomplete.isEmpty())
            return fail(incomplete);
        return true;
    }

private:
    bool fail(const QString& text)
    {
        if (error.isEmpty())
            error = text;
        return false;
    }

    bool newSheet()
    {
        ++sheets;
        const QString name = sheets == 1 ? baseName : QStringLiteral("%1 (%2)").arg(baseName).arg(sheets);
        {
            StderrCapture messages;
            sheet = workbook_add_worksheet(book, name.toUtf8().constData());
            if (sheet)
                sheetList.push_back(sheet);
            if (!sheet) {
                const QString system = messages.systemError();
                return fail(QStringLiteral("sheet %1 cannot be added%2")
                                .arg(name, system.isEmpty() ? QString() : QStringLiteral(": ") + system));
            }
        }
        for (size_t column = 0; column < header.size(); ++column) {
            const std::string& name = header[column];
            const lxw_error result = worksheet_write_string(
                sheet, 0, lxw_col_t(column),
                xlsxcells::needsEscapeProtection(name) ? xlsxcells::protectEscapes(name).c_str() : name.c_str(), bold);
            if (result != LXW_NO_ERROR)
                return fail(QString::fromUtf8(lxw_strerror(result)));
        }
        worksheet_freeze_panes(sheet, 1, 0);
        row = 1;
        return true;
    }

    bool cell(lxw_col_t column, const std::string& text)
    {
        if (text.empty())
            return true;
        double value = 0;
        bool withMilliseconds = false;
        lxw_error result;
        if (xlsxcells::timeSerial(text, &value, &withMilliseconds))
            result = worksheet_write_number(sheet, lxw_row_t(row), column, value, withMilliseconds ? milliseconds : seconds);
        else if (xlsxcells::plainNumber(text, &value))
            result = worksheet_write_number(sheet, lxw_row_t(row), column, value, nullptr);
        else if (text.size() > size_t(maxCellText) && QString::fromUtf8(text.data(), qsizetype(text.size())).size() > maxCellText)
            return fail(QStringLiteral("record %1, column %2: the text is longer than the %3 characters an Excel cell holds")
                            .arg(records + 1)
                            .arg(column + 1)
                            .arg(maxCellText));
        else if (xlsxcells::needsEscapeProtection(text))
            result = worksheet_write_string(sheet, lxw_row_t(row), column, xlsxcells::protectEscapes(text).c_str(), nullptr);
        else
            result = worksheet_write_string(sheet, lxw_row_t(row), column, text.c_str(), nullptr);
        if (result != LXW_NO_ERROR)
            return fail(QStringLiteral("record %1: %2").arg(records + 1).arg(QString::fromUtf8(lxw_strerror(result))));
        return true;
    }

    // Widths from the header and the sheet's first record, so dates do not
    // show as ##### and names can be read; later rows do not change them.
    void setWidths(const ExportRecords::Fields& fields)
    {
        for (size_t column = 0; column < fields.size(); ++column) {
            qsizetype width = column < header.size() ? QString::fromUtf8(header[column].c_str()).size() : 0;
            width = std::max(width, QString::fromUtf8(fields[column].c_str()).size());
            worksheet_set_column(sheet, lxw_col_t(column), lxw_col_t(column),
                                 double(std::clamp<qsizetype>(width + 2, 9, 60)), nullptr);
        }
    }

    const ExportRecords::Fields& header;
    const QString baseName;
    const qint64 recordsPerSheet;
    std::string temporaryFolder;
    lxw_workbook* book = nullptr;
    lxw_worksheet* sheet = nullptr;
    std::vector<lxw_worksheet*> sheetList;
    const QString path;
    lxw_format* bold = nullptr;
    lxw_format* seconds = nullptr;
    lxw_format* milliseconds = nullptr;
    qint64 row = 1;
    qint64 records = 0;
    int sheets = 0;
    QString error;
};

CsvResult noData()
{
    return CsvResult::failure(QStringLiteral("InfoDlg"), 7, QStringLiteral("there is no data to export"));
}

// Opens a workbook for the temporary file, lets `fill` write the records,
// and closes it: `fill` returns the walk's result.
CsvResult writeWorkbook(const QString& path, const CDataOperator& store, const CsvExport::PageView& view,
                        const Options& options,
                        const std::function<ExportRecords::WalkResult(const ExportRecords::RecordSink&)>& fill)
{
    if (!CsvExport::hasExportableData(view.page, view.displayColumnCount))
        return noData();
    const ExportRecords::Fields header = ExportRecords::header(view.page.columns);
    // The data-record file itself is never a place for the workbook.
    return writeReplacing(path, store.filePath, [&](const QString& tempPath) {
        Workbook book(tempPath, QFileInfo(tempPath).absolutePath(), sheetBaseName(store.tableName), header,
                      options.recordsPerSheet);
        if (!book.isOpen())
            return cannotWriteFile(path + QStringLiteral(": the workbook cannot be made")
                                   + (book.errorText().isEmpty() ? QString() : QStringLiteral(": ") + book.errorText()));
        const ExportRecords::WalkResult walk = fill([&book](const ExportRecords::Fields& fields) { return book.record(fields); });
        switch (walk.status) {
        case ExportRecords::WalkResult::Done:
            break;
        case ExportRecords::WalkResult::Stopped:
            return cannotWriteFile(path + QStringLiteral(": ") + book.errorText());
        case ExportRecords::WalkResult::Cancelled:
            return CsvResult::cancel();
        case ExportRecords::WalkResult::ReadFailed:
            return cannotWriteFile(walk.detail);
        }
        if (!book.close())
            return cannotWriteFile(path + QStringLiteral(": ") + book.errorText());
        return CsvResult::success(exportModule, doneKey);
    });
}

} // namespace

CsvResult exportPage(const QString& path, const CDataOperator& store, const CsvExport::PageView& view,
                     const Options& options)
{
    return writeWorkbook(path, store, view, options, [&view](const ExportRecords::RecordSink& sink) {
        const bool done = ExportRecords::forEachOfPage(view.page, view.alarmTexts, sink);
        return ExportRecords::WalkResult{done ? ExportRecords::WalkResult::Done : ExportRecords::WalkResult::Stopped, {}};
    });
}

CsvResult exportAll(const QString& path, CDataOperator& store, const CsvExport::PageView& view,
                    const CsvProgress& progress, const Options& options)
{
    return writeWorkbook(path, store, view, options, [&](const ExportRecords::RecordSink& sink) {
        return ExportRecords::forEachRecord(store, view.alarmTexts, sink, progress);
    });
}

} // namespace XlsxExport
