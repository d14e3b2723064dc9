#pragma once
#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The new file of a CSV import and the records going into its table.
// Records are gathered and inserted several at a time by one INSERT with a
// row of parameters per record: each execution of an INSERT opens a
// cursor, finds the table's last row and frees its registers again, which
// for one record at a time costs as much as storing the record. Records
// go in in the order they were added, so their rowids follow the file.
// What is left over at the end goes in one record at a time.
//
// The connection belongs to this import alone, so it is opened without
// SQLite's per-connection mutex, which every bind and step would
// otherwise take. Texts are bound as UTF-8 into a UTF-8 file, so SQLite
// converts nothing.
class RecordInserter
{
public:
    RecordInserter() = default;
    RecordInserter(const RecordInserter&) = delete;
    RecordInserter& operator=(const RecordInserter&) = delete;
    ~RecordInserter();

    bool open(const QString& path);
    bool exec(const QString& sql);
    // `table` and `columns` are quoted identifiers.
    bool prepare(const QString& table, const QStringList& columns);

    // The next field of the record being added; the bytes are copied.
    void addText(std::string_view text);
    void addNull();
    // Ends the record; inserts the gathered ones when there are enough.
    bool endRecord();
    // Inserts every record still gathered.
    bool flush();
    bool close();

    // SQLite's text and result code of the first failure.
    const QString& error() const { return text; }
    int errorCode() const { return code; }

private:
    bool insert(sqlite3_stmt* statement, std::size_t firstField, std::size_t fields);
    bool remember();

    sqlite3* db = nullptr;
    sqlite3_stmt* single = nullptr;
    sqlite3_stmt* batch = nullptr;
    std::size_t columnCount = 0;
    std::size_t batchRecords = 1;
    std::size_t gathered = 0;
    // The gathered fields' bytes one after another, and where each lies
    // (a negative length for NULL). Bound only when the batch is complete,
    // when the buffer no longer moves.
    std::string bytes;
    struct Field {
        std::size_t offset;
        long long length;
    };
    std::vector<Field> fields;
    QString text;
    int code = 0;
};
