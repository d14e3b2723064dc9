/*
 * Reads a time cell together with its storage class, orders two such values the way SQLite's
 * BINARY comparison does, and renders one as page text. rank gives the order of the classes and
 * threeWay turns any ordered pair into -1, 0 or 1. compare combines them: first the classes, then
 * the values within one class.
 */
#include "store/SqlTimeValue.h"

#include <algorithm>
#include <cstring>

namespace {

// Integer and Real share rank 1, so the class step never separates two numbers. For 1.5 against 2,
// the class step yields 0 and the comparison goes on to the values.
int rank(SqlTimeValue::Kind kind)
{
    switch (kind) {
    case SqlTimeValue::Null: return 0;
    case SqlTimeValue::Integer:
    case SqlTimeValue::Real: return 1;
    case SqlTimeValue::Text: return 2;
    case SqlTimeValue::Blob: return 3;
    }
    return 0;
}

template <typename T>
int threeWay(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

void SqlTimeValue::take(sqlite3_stmt* statement, int i)
{
    switch (sqlite3_column_type(statement, i)) {
    case SQLITE_INTEGER:
        kind = Integer;
        integer = sqlite3_column_int64(statement, i);
        return;
    case SQLITE_FLOAT:
        kind = Real;
        real = sqlite3_column_double(statement, i);
        return;
    case SQLITE_TEXT: {
        kind = Text;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
        // A null pointer is taken as empty text. The length comes from sqlite3_column_bytes,
        // called after the text, so it counts the UTF-8 bytes, and embedded NULs are kept.
        bytes.assign(text ? text : "", size_t(sqlite3_column_bytes(statement, i)));
        return;
    }
    case SQLITE_BLOB: {
        kind = Blob;
        const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, i));
        // A zero-length blob gives a null pointer, which is stored as empty bytes with size 0.
        bytes.assign(data ? data : "", data ? size_t(sqlite3_column_bytes(statement, i)) : 0);
        return;
    }
    default:
        kind = Null;
        return;
    }
}

int SqlTimeValue::compare(const SqlTimeValue& a, const SqlTimeValue& b)
{
    const int classes = threeWay(rank(a.kind), rank(b.kind));
    if (classes != 0)
        return classes;
    switch (a.kind) {
    case Null:
        return 0;
    case Integer:
    case Real:
        if (a.kind == Integer && b.kind == Integer)
            return threeWay(a.integer, b.integer);
        // long double holds every 64-bit integer exactly on the machines
        // we build for, as SQLite's own integer-to-real comparison does.
        return threeWay(a.kind == Integer ? static_cast<long double>(a.integer) : static_cast<long double>(a.real),
                        b.kind == Integer ? static_cast<long double>(b.integer) : static_cast<long double>(b.real));
    case Text:
    case Blob: {
        const size_t common = std::min(a.bytes.size(), b.bytes.size());
        const int bytewise = common > 0 ? std::memcmp(a.bytes.data(), b.bytes.data(), common) : 0;
        // When the common prefix is equal, the shorter value sorts first, so "ab" comes before
        // "abc". memcmp is skipped when either value is empty.
        return bytewise != 0 ? threeWay(bytewise, 0) : threeWay(a.bytes.size(), b.bytes.size());
    }
    }
    return 0;
}

QString SqlTimeValue::text() const
{
    switch (kind) {
    case Integer: return QString::number(integer);
    // SQLite writes a REAL with 15 significant digits.
    case Real: return QString::number(real, 'g', 15);
    case Text:
    case Blob: return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    case Null: return QString();
    }
    return QString();
}
