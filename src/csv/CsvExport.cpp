#include "csv/CsvExport.h"

#include "csv/CsvWriter.h"
#include "csv/ReplaceFile.h"
#include "csv/Utf8TranscodingBuffer.h"
#include "store/CDataOperator.h"
#include "util/FdStreamBuf.h"
#include "util/NewFile.h"

#include <QFile>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace CsvExport {

namespace {

const QString exportModule = QStringLiteral("ExportDlg");
constexpr int doneKey = 13;

CsvResult noData()
{
    return CsvResult::failure(QStringLiteral("InfoDlg"), 7, QStringLiteral("there is no data to export"));
}

// A number as SQLite writes INTEGER and REAL values: a sign, digits with
// at most one '.', and an exponent ("-12.5", "1.0e+20").
bool isNumeral(std::string_view text)
{
    size_t i = 0;
    const auto digits = [&] {
        const size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - from;
    };
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == text.size();
}

// A spreadsheet opening a CSV file takes a cell that begins with '=', '+',
// '-' or '@' for a formula (and a tab or carriage return in front of one
// for the same), and a formula can start programs: an operation log holds
// whatever operators typed. OWASP's advice for CSV meant for spreadsheets
// is a "'" before such a cell, which shows it as the text it is. Numbers
// ("-12.5") are left as they are.
bool mayBeTakenForFormula(const std::string& field)
{
    if (field.empty())
        return false;
    switch (field.front()) {
    case '=':
    case '@':
    case '\t':
    case '\r': return true;
    case '+':
    case '-': return !isNumeral(field);
    default: return false;
    }
}

// One export's writer, on the caller's stream or, for an encoding other
// than UTF-8, on a transcoding stream in front of it.
class Session
{
public:
    bool begin(std::ostream& out, const PageView& view, Encoding encoding)
    {
        // The file for spreadsheets: formulas kept from running, and no
        // marker for the import on the last column name, which a
        // spreadsheet would show as a stray character in the header.
        forSpreadsheets = encoding == Encoding::Utf8Bom;
        std::ostream* target = &out;
        if (encoding == Encoding::Gb18030) {
            transcoder = std::make_unique<Utf8TranscodingBuffer>(out, "GB18030");
            if (!transcoder->isOpen())
                return false;
            transcoded = std::make_unique<std::ostream>(transcoder.get());
            target = transcoded.get();
        }
        if (!writer.Associate(target, 0))
            return false;
        writer.terminator = "\r\n";
        writer.quoteAll = true;
        if (encoding == Encoding::Utf8Bom && !writer.WriteBom())
            return false;
        return header(view);
    }

    bool write(const ExportRecords::Fields& fields)
    {
        if (!forSpreadsheets || std::none_of(fields.begin(), fields.end(), mayBeTakenForFormula))
            return writer.WriteRow(fields);
        guarded = fields;
        for (std::string& field : guarded) {
            if (mayBeTakenForFormula(field))
                field.insert(field.begin(), '\'');
        }
        return writer.WriteRow(guarded);
    }

    // Hands what a transcoding stream still holds to the caller's stream.
    CsvResult end(CsvResult result)
    {
        if (result.ok && transcoder && !transcoder->finish())
            return failed();
        return result;
    }

    CsvResult failed() const
    {
        if (transcoder && !transcoder->errorText().empty())
            return cannotWriteFile(QString::fromStdString(transcoder->errorText()));
        return cannotWriteFile(QString::fromLocal8Bit(writer.errorText.c_str()));
    }

private:
    // The marker goes on the name at the document's column count, which for
    // a sample file is the last one.
    bool header(const PageView& view)
    {
        QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QStringList& columns = view.page.columns;
        const qsizetype markerAt = view.fileKind == SampleData && !forSpreadsheets ? view.displayColumnCount - 1 : -1;
        std::vector<std::string> fields(size_t(columns.size()));
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const QString name = i == markerAt ? columns[i] + QChar(0x02) : columns[i];
            std::string& field = fields[size_t(i)];
            field.resize(size_t(encoder.requiredSpace(name.size())));
            field.resize(size_t(encoder.appendToBuffer(field.data(), name) - field.data()));
        }
        return write(fields);
    }

    bool forSpreadsheets = false;
    ExportRecords::Fields guarded;
    std::unique_ptr<Utf8TranscodingBuffer> transcoder;
    std::unique_ptr<std::ostream> transcoded;
    CsvWriter writer;
};

// `sourceFile` is the data-record file being exported, which the export
// never writes over.
CsvResult toFile(const QString& path, const QString& sourceFile, const PageView& view,
                 const std::function<CsvResult(std::ostream&)>& write)
{
    if (!hasExportableData(view.page, view.displayColumnCount))
        return noData();
    return writeReplacing(path, sourceFile, [&](const QString& tempPath) {
        const int fd = ::open(QFile::encodeName(tempPath).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0)
            return cannotWriteFile(path + QStringLiteral(": ") + systemErrorText(errno));
        CsvResult result;
        {
            // Written straight onto the descriptor in 64 KiB pieces, so a
            // failed write keeps its errno: "the disk is full", not a
            // stream state.
            FdStreamBuf buffer(fd);
            std::ostream out(&buffer);
            result = write(out);
            out.flush();
            if (!result.cancelled && buffer.error() != 0)
                result = cannotWriteFile(path + QStringLiteral(": ") + systemErrorText(buffer.error()));
        }
        if (::close(fd) != 0 && result.ok)
            result = cannotWriteFile(path + QStringLiteral(": ") + systemErrorText(errno));
        return result;
    });
}

} // namespace

int displayColumnCount(const CDataOperator& store)
{
    return store.shownColumnCount();
}

bool hasExportableData(const RecordPage& page, int displayColumnCount)
{
    return !page.columns.isEmpty() && !page.records.empty() && displayColumnCount > 2;
}

CsvResult exportPage(std::ostream& out, const PageView& view, Encoding encoding)
{
    if (!hasExportableData(view.page, view.displayColumnCount))
        return noData();
    Session session;
    if (!session.begin(out, view, encoding)
        || !ExportRecords::forEachOfPage(view.page, view.alarmTexts,
                                         [&session](const ExportRecords::Fields& fields) { return session.write(fields); }))
        return session.failed();
    return session.end(CsvResult::success(exportModule, doneKey));
}

CsvResult exportPage(const QString& path, const PageView& view, Encoding encoding)
{
    return toFile(path, view.sourceFile, view, [&](std::ostream& out) { return exportPage(out, view, encoding); });
}

CsvResult exportAll(std::ostream& out, CDataOperator& store, const PageView& view, const CsvProgress& progress,
                    Encoding encoding)
{
    if (!hasExportableData(view.page, view.displayColumnCount))
        return noData();
    Session session;
    if (!session.begin(out, view, encoding))
        return session.failed();
    const ExportRecords::WalkResult walk = ExportRecords::forEachRecord(
        store, view.alarmTexts,
        [&session](const ExportRecords::Fields& fields) { return session.write(fields); }, progress);
    switch (walk.status) {
    case ExportRecords::WalkResult::Done:
        return session.end(CsvResult::success(exportModule, doneKey));
    case ExportRecords::WalkResult::Stopped:
        return session.failed();
    case ExportRecords::WalkResult::Cancelled:
        return CsvResult::cancel();
    case ExportRecords::WalkResult::ReadFailed:
        break;
    }
    return cannotWriteFile(walk.detail);
}

CsvResult exportAll(const QString& path, CDataOperator& store, const PageView& view, const CsvProgress& progress,
                    Encoding encoding)
{
    return toFile(path, store.filePath, view,
                  [&](std::ostream& out) { return exportAll(out, store, view, progress, encoding); });
}

} // namespace CsvExport
