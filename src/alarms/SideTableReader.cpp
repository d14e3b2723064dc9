#include "alarms/SideTableReader.h"

SideTableReader::SideTableReader(PassConnection& connection, const QString& sql, bool chunked, bool milliseconds)
    : connection(connection), statement(connection.handle(), sql), chunked(chunked), clock(milliseconds)
{
    batch.reserve(passChunkRecords);
}

// Reads the next rows (a chunk of the side table, or as many rows of the
// sorted one) into the batch; false at the end of the table or on failure.
bool SideTableReader::fillBatch()
{
    batch.clear();
    position = 0;
    while (!tableRead && batch.empty()) {
        sqlite3_stmt* s = statement.get();
        if (chunked) {
            statement.reset();
            sqlite3_bind_int64(s, 1, nextKey);
            sqlite3_bind_int64(s, 2, passChunkRecords);
        }
        qint64 stepped = 0;
        bool lastKey = false;
        int rc = SQLITE_ROW;
        while (stepped < passChunkRecords && (rc = sqlite3_step(s)) == SQLITE_ROW) {
            ++stepped;
            const qint64 key = sqlite3_column_int64(s, 0);
            lastKey = key == std::numeric_limits<qint64>::max();
            nextKey = lastKey ? key : key + 1;
            // Rows that repeat a key come together; the first counts.
            if (anyRow && key == previousKey)
                continue;
            anyRow = true;
            previousKey = key;
            Row row;
            row.key = key;
            row.cell = clock.read(s, 1, row.seconds);
            batch.push_back(row);
        }
        if (chunked || rc != SQLITE_ROW)
            statement.reset();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            outcome = connection.failure(rc);
            tableRead = true;
        } else if (rc == SQLITE_DONE || (chunked && (stepped < passChunkRecords || lastKey))) {
            tableRead = true;
        }
    }
    return !batch.empty();
}

const SideTableReader::Row* SideTableReader::find(qint64 key)
{
    for (;;) {
        while (position < batch.size() && batch[position].key < key)
            ++position;
        if (position < batch.size())
            return batch[position].key == key ? &batch[position] : nullptr;
        if (!fillBatch())
            return nullptr;
    }
}

Result SideTableReader::finish()
{
    statement.reset();
    return outcome;
}
