/*
 * Captures SQLite cell values as StoredValue and records row changes as one-line JSON journal
 * entries that can be read back. A value is read from a statement column with fromColumn, bound
 * back with bind, shown with display, and carried in JSON as a string tagged by its type; fromJson
 * reverses toJson. RecordChange::toJsonLine writes the kind, table, identifying pairs, key,
 * columns and before/after values as compact JSON ending in a newline. fromJsonLine parses one
 * such line and rejects anything malformed or too incomplete to be taken back.
 */
#include "store/RecordChange.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

namespace {

// Indexed by the change kind, so this order must match the numeric values of Updated, Added and
// Deleted; fromJsonLine compares against the same entries.
const QString kKind[] = {QStringLiteral("update"), QStringLiteral("add"), QStringLiteral("delete")};

bool validUtf8(const QByteArray& bytes)
{
    // Checked by decoding: a journal line must hold the text exactly, and a
    // JSON string can only carry what decodes.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    // The re-encoding test keeps the text only if it writes back to the very same bytes.
    return !decoder.hasError() && text.toUtf8() == bytes;
}

QJsonArray valuesToJson(const std::vector<StoredValue>& values)
{
    QJsonArray array;
    for (const StoredValue& value : values)
        array.append(value.toJson());
    return array;
}

// Appends to `values` rather than replacing them; a non-array or any bad item gives false, with
// earlier items already appended.
bool valuesFromJson(const QJsonValue& json, std::vector<StoredValue>& values)
{
    if (!json.isArray())
        return false;
    for (const QJsonValue& item : json.toArray()) {
        const std::optional<StoredValue> value = StoredValue::fromJson(item);
        if (!value)
            return false;
        values.push_back(*value);
    }
    return true;
}

} // namespace

StoredValue StoredValue::ofInteger(qint64 value)
{
    StoredValue v;
    v.type = SQLITE_INTEGER;
    v.integer = value;
    return v;
}

StoredValue StoredValue::ofText(const QString& text)
{
    StoredValue v;
    v.type = SQLITE_TEXT;
    v.bytes = text.toUtf8();
    return v;
}

// Copies the cell so the value outlives the statement's current row; any type other than the four
// storage classes becomes NULL.
StoredValue StoredValue::fromColumn(sqlite3_stmt* statement, int i)
{
    StoredValue v;
    v.type = sqlite3_column_type(statement, i);
    switch (v.type) {
    case SQLITE_INTEGER:
        v.integer = sqlite3_column_int64(statement, i);
        break;
    case SQLITE_FLOAT:
        v.real = sqlite3_column_double(statement, i);
        break;
    case SQLITE_TEXT:
        // The text pointer is fetched before its byte count, the order in which SQLite's count
        // describes the returned text.
        v.bytes = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)),
                             sqlite3_column_bytes(statement, i));
        break;
    case SQLITE_BLOB: {
        const void* data = sqlite3_column_blob(statement, i);
        // A zero-length blob can come back as a null pointer, so the length is read only when
        // there is data, giving an empty byte array.
        v.bytes = QByteArray(static_cast<const char*>(data), data ? sqlite3_column_bytes(statement, i) : 0);
        break;
    }
    default:
        v.type = SQLITE_NULL;
        break;
    }
    return v;
}

// Returns the SQLite bind result code. SQLITE_TRANSIENT makes SQLite copy the bytes, so this value
// need not outlive the statement, and the explicit length keeps embedded zero bytes.
int StoredValue::bind(sqlite3_stmt* statement, int n) const
{
    switch (type) {
    case SQLITE_INTEGER:
        return sqlite3_bind_int64(statement, n, integer);
    case SQLITE_FLOAT:
        return sqlite3_bind_double(statement, n, real);
    case SQLITE_TEXT:
        return sqlite3_bind_text64(statement, n, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
    case SQLITE_BLOB:
        return sqlite3_bind_blob64(statement, n, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
    default:
        return sqlite3_bind_null(statement, n);
    }
}

// For showing to a person only and not reversible: floats to 15 significant digits, blobs as hex,
// NULL as a null QString.
QString StoredValue::display() const
{
    switch (type) {
    case SQLITE_INTEGER:
        return QString::number(integer);
    case SQLITE_FLOAT:
        return QString::number(real, 'g', 15);
    case SQLITE_TEXT:
        return QString::fromUtf8(bytes);
    case SQLITE_BLOB:
        return QString::fromLatin1(bytes.toHex());
    default:
        return QString();
    }
}

// A non-NULL value becomes "tag:payload", e.g. integer 42 gives "i:42" and blob bytes 01 FF give
// "b:01ff". Floats use 17 digits so they read back as the same double. Text that is not valid
// UTF-8 goes as "x:" hex and stays text.
QJsonValue StoredValue::toJson() const
{
    switch (type) {
    case SQLITE_INTEGER:
        return QStringLiteral("i:") + QString::number(integer);
    case SQLITE_FLOAT:
        return QStringLiteral("r:") + QString::number(real, 'g', 17);
    case SQLITE_TEXT:
        if (validUtf8(bytes))
            return QStringLiteral("t:") + QString::fromUtf8(bytes);
        return QStringLiteral("x:") + QString::fromLatin1(bytes.toHex());
    case SQLITE_BLOB:
        return QStringLiteral("b:") + QString::fromLatin1(bytes.toHex());
    default:
        return QJsonValue::Null;
    }
}

std::optional<StoredValue> StoredValue::fromJson(const QJsonValue& json)
{
    StoredValue v;
    if (json.isNull())
        return v;
    if (!json.isString())
        return std::nullopt;
    const QString text = json.toString();
    // The shortest accepted form is a tag and colon, e.g. "t:" for empty text; "i:" fails later
    // because an empty payload does not parse.
    if (text.size() < 2 || text[1] != u':')
        return std::nullopt;
    const QString payload = text.mid(2);
    bool ok = true;
    switch (text[0].unicode()) {
    case u'i':
        v.type = SQLITE_INTEGER;
        v.integer = payload.toLongLong(&ok);
        break;
    case u'r':
        v.type = SQLITE_FLOAT;
        v.real = payload.toDouble(&ok);
        break;
    case u't':
        v.type = SQLITE_TEXT;
        v.bytes = payload.toUtf8();
        break;
    case u'x':
        v.type = SQLITE_TEXT;
        v.bytes = QByteArray::fromHex(payload.toLatin1());
        break;
    case u'b':
        v.type = SQLITE_BLOB;
        v.bytes = QByteArray::fromHex(payload.toLatin1());
        break;
    default:
        return std::nullopt;
    }
    // Only the integer and float cases change ok, so "i:12x" is rejected.
    if (!ok)
        return std::nullopt;
    return v;
}

QByteArray RecordChange::toJsonLine() const
{
    QJsonObject object;
    object[QStringLiteral("op")] = kKind[kind];
    object[QStringLiteral("table")] = table;
    QJsonArray identity;
    // Each identifying column is stored as a [name, tagged value] pair, in the order of `where`.
    for (const auto& [name, value] : where)
        identity.append(QJsonArray{name, value.toJson()});
    object[QStringLiteral("where")] = identity;
    object[QStringLiteral("byRowid")] = whereIsRowid;
    object[QStringLiteral("key")] = key.toJson();
    object[QStringLiteral("columns")] = QJsonArray::fromStringList(columns);
    object[QStringLiteral("before")] = valuesToJson(before);
    object[QStringLiteral("after")] = valuesToJson(after);
    // Compact JSON holds no line breaks, so the appended newline gives exactly one line per
    // change.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<RecordChange> RecordChange::fromJsonLine(const QByteArray& line)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    RecordChange change;
    const QString op = object.value(QStringLiteral("op")).toString();
    if (op == kKind[Updated])
        change.kind = Updated;
    else if (op == kKind[Added])
        change.kind = Added;
    else if (op == kKind[Deleted])
        change.kind = Deleted;
    else
        return std::nullopt;
    change.table = object.value(QStringLiteral("table")).toString();
    for (const QJsonValue& pair : object.value(QStringLiteral("where")).toArray()) {
        const QJsonArray item = pair.toArray();
        // On a shorter array, at(1) gives an undefined value, which fromJson rejects; the size
        // test also rules out longer arrays.
        const std::optional<StoredValue> value = StoredValue::fromJson(item.at(1));
        if (item.size() != 2 || !item.at(0).isString() || !value)
            return std::nullopt;
        change.where.emplace_back(item.at(0).toString(), *value);
    }
    change.whereIsRowid = object.value(QStringLiteral("byRowid")).toBool();
    // A rowid identity must be exactly one pair with an integer value.
    if (change.whereIsRowid && (change.where.size() != 1 || change.where.front().second.type != SQLITE_INTEGER))
        return std::nullopt;
    const std::optional<StoredValue> key = StoredValue::fromJson(object.value(QStringLiteral("key")));
    if (!key)
        return std::nullopt;
    change.key = *key;
    for (const QJsonValue& column : object.value(QStringLiteral("columns")).toArray())
        change.columns << column.toString();
    if (!valuesFromJson(object.value(QStringLiteral("before")), change.before)
        || !valuesFromJson(object.value(QStringLiteral("after")), change.after))
        return std::nullopt;
    // A change that does not say which record and which columns cannot be
    // taken back.
    const size_t columns = size_t(change.columns.size());
    // An update carries one column with one value before and one after; an add carries one after
    // value per column; a delete carries one before value per column. For instance, a delete with
    // columns [a, b] passes with before [1, 2] and fails with before [1].
    const bool complete = !change.table.isEmpty() && !change.where.empty() && columns > 0
        && (change.kind == Updated ? columns == 1 && change.before.size() == 1 && change.after.size() == 1
            : change.kind == Added  ? change.after.size() == columns
                                    : change.before.size() == columns);
    if (!complete)
        return std::nullopt;
    return change;
}
