#pragma once
#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The new file of a CSV import and the records going into its table.
// Records are inserted several at a time by one INSERT with a row of
// parameters per record: each execution of an INSERT opens a cursor, finds
// the table's last row and frees its registers again, which for one
// record at a time costs as much as storing the record. Records go in in
// the order they were added, so their rowids follow the file. What is
// left over at the end of a run of records goes in one record at a time.
//
// The connection belongs to this import alone, so it is opened without
// SQLite's per-connection mutex, which every bind and step would
// otherwise take. Texts are bound as UTF-8 into a UTF-8 file, so SQLite
// converts nothing, and straight from where the records were gathered.
class RecordInserter
{
public:
    // A run of records gathered for insert(), a column count of fields per
    // record: the bytes one after another, and where each field lies.
    // Filled on one thread and inserted on another, it holds its bytes
    // itself.
    class Records
    {
    public:
        // The next field of the record being added; the bytes are copied.
        void addText(std::string_view text)
        {
            fields.push_back({bytes.size(), static_cast<long long>(text.size())});
            bytes.append(text);
        }
        void addNull() { fields.push_back({bytes.size(), -1}); }
        std::size_t fieldCount() const { return fields.size(); }
        std::size_t byteCount() const { return bytes.size(); }
        void clear()
        {
            fields.clear();
            bytes.clear();
        }

    private:
        friend class RecordInserter;
        struct Field {
            std::size_t offset;
            long long length; // negative for NULL
        };
        std::string bytes;
        std::vector<Field> fields;
    };

    RecordInserter() = default;
    RecordInserter(const RecordInserter&) = delete;
    RecordInserter& operator=(const RecordInserter&) = delete;
    ~RecordInserter();

    bool open(const QString& path);
    bool exec(const QString& sql);
    // `table` and `columns` are quoted identifiers.
    bool prepare(const QString& table, const QStringList& columns);

    // Inserts every whole record of `records`, in order.
    bool insert(const Records& records);
    bool close();

    // SQLite's text and result code of the first failure.
    const QString& error() const { return text; }
    int errorCode() const { return code; }

private:
    bool insert(sqlite3_stmt* statement, const Records& records, std::size_t firstField, std::size_t fields);
    bool remember();

    sqlite3* db = nullptr;
    sqlite3_stmt* single = nullptr;
    sqlite3_stmt* batch = nullptr;
    std::size_t columnCount = 0;
    std::size_t batchRecords = 1;
    QString text;
    int code = 0;
};
