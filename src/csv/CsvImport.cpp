#include "csv/CsvImport.h"

#include "csv/CsvReader.h"
#include "csv/DecodingStreamBuf.h"
#include "csv/RecordInserter.h"
#include "store/CppSQLite3.h"
#include "store/OutputNames.h"
#include "util/AsciiText.h"
#include "util/BatchQueue.h"
#include "util/CCodeConverter.h"
#include "util/NewFile.h"
#include "util/PathUtil.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <istream>
#include <memory>
#include <string_view>
#include <vector>

namespace CsvImport {

namespace {

const QString module = QStringLiteral("ExportDlg");
constexpr int notFoundKey = 21;
constexpr int unreadableKey = 22;
constexpr int failedKey = 23;

CsvResult failed(const QString& detail)
{
    return CsvResult::failure(module, failedKey, detail);
}

// SQLite results that come from writing the new file, not from what the
// CSV holds.
bool isOutputFault(int code)
{
    switch (code & 0xFF) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_NOLFS:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return true;
    default: return false;
    }
}

// Said as a broken quote is: the record (the header is record 1) and the
// field, counted from 1.
QString fieldFault(const QString& csvPath, quint64 record, size_t field, const char* fault)
{
    return QStringLiteral("%1: record %2: field %3 %4").arg(csvPath).arg(record).arg(field + 1).arg(QLatin1String(fault));
}

// How field bytes become text. Utf8 repairs invalid sequences into U+FFFD;
// Utf8OrElse stops at the first one instead (notUtf8 is then set), so the
// import can start again reading the file as GB18030.
enum class FieldText { Utf8, Utf8OrElse, Gb18030 };

// Whether `bytes` end inside a GB18030 character: a lead byte (0x81-0xFE)
// without its second byte, or a four-byte character (lead, digit, lead,
// digit) cut short. ICU's decoder drops such a tail without a trace, so it
// is looked for here; a field can only end there when the file was cut or
// its writer cut a text by bytes.
bool endsInsideGb18030Character(QByteArrayView bytes)
{
    const auto at = [&bytes](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    qsizetype i = 0;
    while (i < bytes.size()) {
        if (at(i) < 0x81 || at(i) == 0xFF) {
            ++i; // ASCII, or a byte no character begins with
            continue;
        }
        if (i + 1 == bytes.size())
            return true;
        const qsizetype length = at(i + 1) >= 0x30 && at(i + 1) <= 0x39 ? 4 : 2;
        if (i + length > bytes.size())
            return true;
        i += length;
    }
    return false;
}

// Whether `bytes` end inside a UTF-8 character: the last lead byte asks for
// more continuation bytes than follow it.
bool endsInsideUtf8Character(QByteArrayView bytes)
{
    const auto at = [&bytes](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    for (qsizetype back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const unsigned char c = at(bytes.size() - back);
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte: the lead lies further back
        const qsizetype length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        return length > back;
    }
    return false;
}

// Field bytes as text. A field that holds a NUL byte, or that ends inside
// a multi-byte character, is refused (`fault` says why) instead of being
// cut at the NUL or losing its last character without a word. Valid UTF-8
// (nearly every field) is bound as it lies in the reader's row, without a
// copy.
class FieldDecoder
{
public:
    explicit FieldDecoder(FieldText text)
        : text(text)
        , utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless)
        // ICU builds the GB18030 converter; a UTF-8 file has no use for it.
        , gb18030(text == FieldText::Gb18030 ? "GB18030" : "UTF-8", QStringConverter::Flag::Stateless)
    {
    }

    // The file held bytes that are not UTF-8 (Utf8OrElse only).
    bool notUtf8 = false;
    // Why the last field cannot be imported, or null.
    const char* fault = nullptr;

    QString toString(const std::string& field)
    {
        const QByteArrayView bytes(field);
        if (!check(bytes, isAsciiText(field.data(), field.size())))
            return QString();
        if (text == FieldText::Gb18030)
            return gb18030.decode(bytes);
        if (text == FieldText::Utf8OrElse && !bytes.isValidUtf8())
            notUtf8 = true;
        return utf8.decode(bytes);
    }

    // The field as valid UTF-8; `spare` holds it when it had to be converted.
    std::string_view utf8Text(const std::string& field, std::string& spare)
    {
        const QByteArrayView bytes(field);
        const bool ascii = isAsciiText(field.data(), field.size());
        if (!check(bytes, ascii))
            return {};
        if (ascii || (text != FieldText::Gb18030 && bytes.isValidUtf8()))
            return std::string_view(field);
        if (text == FieldText::Utf8OrElse)
            notUtf8 = true;
        spare = QString(text == FieldText::Gb18030 ? gb18030.decode(bytes) : utf8.decode(bytes)).toUtf8().toStdString();
        return spare;
    }

private:
    bool check(QByteArrayView bytes, bool ascii)
    {
        if (std::memchr(bytes.data(), 0, size_t(bytes.size())))
            fault = "holds a NUL byte";
        else if (ascii)
            return true;
        else if (text == FieldText::Gb18030 && endsInsideGb18030Character(bytes))
            fault = "ends inside a GB18030 character (the file may be cut short)";
        else if (text == FieldText::Utf8 && !bytes.isValidUtf8() && endsInsideUtf8Character(bytes))
            fault = "ends inside a UTF-8 character (the file may be cut short)";
        return fault == nullptr;
    }

    FieldText text;
    QStringDecoder utf8;
    QStringDecoder gb18030;
};

// The encoding a byte-order mark at the start of the file names, or Auto.
Encoding byteOrderMark(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Encoding::Auto;
    const QByteArray head = file.read(3);
    if (head.startsWith("\xEF\xBB\xBF"))
        return Encoding::Utf8;
    if (head.startsWith("\xFF\xFE"))
        return Encoding::Utf16LE;
    if (head.startsWith("\xFE\xFF"))
        return Encoding::Utf16BE;
    return Encoding::Auto;
}

CsvResult importOnce(const QString& csvPath, const QString& outPath, const CsvProgress& progress,
                     Encoding encoding, FieldText text, bool* notUtf8);

} // namespace

QString newDataFilePath(const QString& csvPath, quint32 seconds)
{
    return freeFileName(QFileInfo(csvPath).absolutePath() + u'/' + QString::number(seconds) + QStringLiteral(".db"));
}

bool takeSampleMarker(QStringList& headerNames)
{
    if (headerNames.isEmpty())
        return false;
    QString& last = headerNames.last();
    if (last.endsWith(QChar(0x02))) {
        last.chop(1);
        return true;
    }
    // The marker as a spreadsheet writes a control character it cannot
    // keep in a cell, which it then saves back into the CSV as text.
    static const QString escapedMarker = QStringLiteral("_x0002_");
    if (last.size() > escapedMarker.size() && last.endsWith(escapedMarker)) {
        last.chop(escapedMarker.size());
        return true;
    }
    // Without the marker (a CSV written for spreadsheets, or one a
    // spreadsheet saved again) the time column still tells a table of
    // samples from an operation log: only sample tables have CollectTime.
    return std::any_of(headerNames.begin(), headerNames.end(), [](const QString& name) {
        return name.compare(QLatin1String("CollectTime"), Qt::CaseInsensitive) == 0;
    });
}

bool parseEncoding(const QString& name, Encoding* encoding)
{
    const QString n = name.toLower();
    if (n == QLatin1String("utf-8") || n == QLatin1String("utf8"))
        *encoding = Encoding::Utf8;
    else if (n == QLatin1String("utf-16") || n == QLatin1String("utf16"))
        *encoding = Encoding::Utf16;
    else if (n == QLatin1String("utf-16le"))
        *encoding = Encoding::Utf16LE;
    else if (n == QLatin1String("utf-16be"))
        *encoding = Encoding::Utf16BE;
    else if (n == QLatin1String("gb18030") || n == QLatin1String("gbk"))
        *encoding = Encoding::Gb18030;
    else
        return false;
    return true;
}

CsvResult importCsv(const QString& csvPath, const QString& outPath, const CsvProgress& progress, Encoding encoding)
{
    if (!pathExists(csvPath))
        return CsvResult::failure(module, notFoundKey, csvPath + QStringLiteral(": no such file"));
    if (QFileInfo(csvPath).isDir())
        return CsvResult::failure(module, unreadableKey, csvPath + QStringLiteral(": is a folder"));
    if (!outPath.isEmpty() && QFileInfo(outPath).exists())
        return failed(outPath + QStringLiteral(": the file exists already"));

    const Encoding mark = byteOrderMark(csvPath);
    if (encoding == Encoding::Utf16)
        encoding = mark == Encoding::Utf16BE ? Encoding::Utf16BE : Encoding::Utf16LE;
    if (encoding == Encoding::Auto && mark != Encoding::Auto)
        encoding = mark;
    switch (encoding) {
    case Encoding::Auto: {
        // Bytes that are not UTF-8 are most likely GB18030 (GBK) from a
        // spreadsheet on a Chinese system; repaired into U+FFFD every
        // Chinese character would be lost for good. Finding out costs
        // nothing on UTF-8 files: the fields are checked as they are bound.
        bool notUtf8 = false;
        CsvResult result = importOnce(csvPath, outPath, progress, Encoding::Utf8, FieldText::Utf8OrElse, &notUtf8);
        if (!notUtf8)
            return result;
        return importOnce(csvPath, outPath, progress, Encoding::Gb18030, FieldText::Gb18030, nullptr);
    }
    case Encoding::Gb18030:
        return importOnce(csvPath, outPath, progress, encoding, FieldText::Gb18030, nullptr);
    default:
        return importOnce(csvPath, outPath, progress, encoding, FieldText::Utf8, nullptr);
    }
}

namespace {

// Records of the CSV file as the parsing thread hands them on: fields as
// valid UTF-8, missing ones NULL, and how the parse ended after them.
struct ParsedRecords {
    enum End { More, Finished, BadRecord, ReadFailed, NotUtf8 };
    RecordInserter::Records records;
    qint64 bytesDone = 0; // of the CSV file, when the batch was handed on
    End end = More;
    QString detail; // the failure, naming the file
};

// A batch goes to the inserting thread at this many records or bytes: its
// INSERTs take long enough that handing it over costs nothing, and three
// batches stay small.
constexpr std::size_t batchRecords = 4096;
constexpr std::size_t batchBytes = 1 << 20;

// The parsing thread: every record after the header, into batches.
void parse(CsvReader& reader, FieldDecoder& decoder, std::size_t count, BatchQueue<ParsedRecords>& queue,
           const std::function<qint64()>& bytesDone, const QString& csvPath)
{
    ParsedRecords* batch = queue.empty();
    if (!batch)
        return;
    batch->records.clear();
    std::string converted;
    while (reader.ReadRecord(0)) {
        const CsvReader::Row& row = reader.row;
        if (row.size() > count) {
            batch->end = ParsedRecords::BadRecord;
            batch->detail = QStringLiteral("%1: record %2 has %3 fields, the header %4")
                                .arg(csvPath)
                                .arg(reader.recordNumber)
                                .arg(row.size())
                                .arg(count);
            queue.full(batch);
            return;
        }
        for (std::size_t k = 0; k < count; ++k) {
            if (k >= row.size())
                batch->records.addNull();
            else
                batch->records.addText(decoder.utf8Text(row[k], converted));
            if (decoder.fault) {
                batch->end = ParsedRecords::BadRecord;
                batch->detail = fieldFault(csvPath, reader.recordNumber, k, decoder.fault);
                queue.full(batch);
                return;
            }
        }
        if (decoder.notUtf8) {
            batch->end = ParsedRecords::NotUtf8;
            queue.full(batch);
            return;
        }
        if (batch->records.fieldCount() >= batchRecords * count || batch->records.byteCount() >= batchBytes) {
            batch->bytesDone = bytesDone();
            queue.full(batch);
            if (!(batch = queue.empty()))
                return;
            batch->records.clear();
        }
    }
    batch->bytesDone = bytesDone();
    batch->end = ParsedRecords::Finished;
    if (reader.totalRecords == 0 && !reader.totalRecordsKnown) {
        batch->end = ParsedRecords::ReadFailed;
        batch->detail = csvPath + QStringLiteral(": ") + QString::fromLocal8Bit(reader.errorText.c_str());
    }
    queue.full(batch);
}

CsvResult importOnce(const QString& csvPath, const QString& outPath, const CsvProgress& progress,
                     Encoding encoding, FieldText text, bool* notUtf8)
{
    // UTF-16 is read through a decoder that hands the reader UTF-8: libcsv
    // looks for one-byte commas and quotes. UTF-8 and GB18030 are parsed as
    // they are, since no byte of a GB18030 character is a comma, a quote or
    // a line end.
    std::unique_ptr<DecodingStreamBuf> decoded;
    std::unique_ptr<std::istream> decodedStream;
    CsvReader reader;
    // Reads of 64 KiB: with the reader's default of 4 KiB every fifty-odd
    // records would wait for a read through the stream.
    reader.SetBufferSize(1 << 16);
    if (encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE) {
        decoded = std::make_unique<DecodingStreamBuf>(
            csvPath, encoding == Encoding::Utf16LE ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        if (!decoded->isOpen())
            return CsvResult::failure(module, unreadableKey, csvPath + QStringLiteral(": ") + decoded->errorString());
        decodedStream = std::make_unique<std::istream>(decoded.get());
        reader.Associate(decodedStream.get(), CsvReader::StrictEnd);
    } else {
        CCodeConverter converter;
        reader.Open(std::string(converter.wideToAnsi(reinterpret_cast<const char16_t*>(csvPath.utf16()))),
                    CsvReader::StrictEnd);
    }
    if (reader.failed)
        return CsvResult::failure(module, unreadableKey,
                                  csvPath + QStringLiteral(": ") + QString::fromLocal8Bit(reader.errorText.c_str()));
    const auto bytesDone = [&] { return decoded ? decoded->bytesRead() : qint64(reader.bytesRead()); };
    const auto readFailure = [&] {
        return failed(csvPath + QStringLiteral(": ") + QString::fromLocal8Bit(reader.errorText.c_str()));
    };

    // An empty file would otherwise become a database without a table.
    if (!reader.ReadRecord(0) || reader.row.empty()) {
        if (reader.errorText.rfind("record ", 0) == 0)
            return readFailure();
        return failed(csvPath + QStringLiteral(": the file has no header record"));
    }

    FieldDecoder decoder(text);
    const size_t count = reader.row.size();
    QStringList headerNames;
    for (size_t i = 0; i < count; ++i) {
        headerNames << decoder.toString(reader.row[i]);
        if (decoder.fault)
            return failed(fieldFault(csvPath, 1, i, decoder.fault));
    }
    const bool sampleData = takeSampleMarker(headerNames);
    const QString table = sampleData ? QStringLiteral("DataGrpData") : QStringLiteral("Data");
    QStringList definitions;
    QStringList names;
    for (const QString& name : headerNames) {
        // Quoted as identifiers, so quotes, commas and blanks in a header
        // name make a column of that name instead of broken SQL.
        names << quoteIdentifier(name);
        definitions << quoteIdentifier(name) + QStringLiteral(" TEXT");
    }
    if (decoder.notUtf8) {
        *notUtf8 = true;
        return CsvResult();
    }

    // Built under a temporary name beside where the new file goes; the
    // name itself is taken only at the end, so two imports in one second
    // (or in two processes) get two names and a killed one leaves none.
    const auto seconds = quint32(std::time(nullptr));
    const QString intendedPath = outPath.isEmpty() ? newDataFilePath(csvPath, seconds) : outPath;
    NewFile target;
    if (!target.create(intendedPath))
        return failed(intendedPath + QStringLiteral(": could not be written: ") + systemErrorText(target.errorNumber()));

    const qint64 csvSize = QFileInfo(csvPath).size();
    RecordInserter file;
    // A full disk or a failing write is the new file's fault and names it
    // (by the name it was to have: the temporary's means nothing to the
    // user); a name SQLite refuses or a field too big is the CSV's.
    const auto insertFailure = [&] {
        if (isOutputFault(file.errorCode())) {
            const QString plain = describeSqliteCode(file.errorCode());
            return failed(intendedPath + QStringLiteral(": could not be written: ")
                          + (plain.isEmpty() ? file.error() : plain));
        }
        return failed(csvPath + QStringLiteral(": ") + file.error());
    };
    if (!file.open(target.tempPath())
        || !file.exec(QStringLiteral("create table %1(%2);").arg(table, definitions.join(u',')))
        || !file.prepare(table, names) || !file.exec(QStringLiteral("begin")))
        return insertFailure();

    // The file is parsed on a thread of its own while the records parsed
    // before are inserted here: parsing and inserting each take about half
    // of an import, so on two cores it takes about half its CPU time.
    qint64 records = 0;
    {
        BatchQueue<ParsedRecords> queue(3);
        ProducerThread<ParsedRecords> parser(queue, [&](BatchQueue<ParsedRecords>& batches) {
            parse(reader, decoder, count, batches, bytesDone, csvPath);
        });
        if (!parser.startFailure().empty())
            return failed(csvPath + QStringLiteral(": cannot start reading: ")
                          + QString::fromLocal8Bit(parser.startFailure().c_str()));
        while (ParsedRecords* batch = queue.next()) {
            switch (batch->end) {
            case ParsedRecords::BadRecord:
                return failed(batch->detail);
            case ParsedRecords::NotUtf8:
                *notUtf8 = true;
                return CsvResult();
            default:
                break;
            }
            if (!file.insert(batch->records))
                return insertFailure();
            records += qint64(batch->records.fieldCount() / count);
            // The reader stopped before the end of the file (a read
            // error, a quote never closed): what was read is not the whole
            // file.
            if (batch->end == ParsedRecords::ReadFailed)
                return failed(batch->detail);
            if (progress && !progress(batch->bytesDone, csvSize))
                return CsvResult::cancel();
            queue.done(batch);
        }
    }
    // A header alone makes a table without records, a file that opens as
    // nothing and that the tool itself then refuses.
    if (records == 0)
        return failed(csvPath + QStringLiteral(": the file holds no record after its header"));
    if (!file.exec(QStringLiteral("commit")) || !file.close())
        return insertFailure();

    QString newPath = outPath;
    bool named = !outPath.isEmpty() && target.commit(outPath);
    for (int attempt = 0; outPath.isEmpty() && !named && attempt < 100; ++attempt) {
        newPath = newDataFilePath(csvPath, seconds);
        named = target.commit(newPath);
        if (!named && target.errorNumber() != EEXIST)
            break;
    }
    if (!named) {
        const QString why = target.errorNumber() == EEXIST ? QStringLiteral("the file exists already")
                                                           : systemErrorText(target.errorNumber());
        return failed(newPath + QStringLiteral(": ") + why);
    }
    if (progress)
        progress(csvSize, csvSize);
    CsvResult done = CsvResult::success();
    done.newPath = newPath;
    return done;
}

} // namespace

} // namespace CsvImport
