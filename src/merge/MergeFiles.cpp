#include "merge/MergeFiles.h"

#include "store/CppSQLite3A.h"
#include "util/Log.h"
#include "util/NewFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

namespace {

constexpr char kDataGroupTable[] = "DataGrpData";

std::string fileSystemName(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString fromFileSystemName(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// The narrow layer throws a compile failure without text, but the
// connection still holds the reason until its next call; a user told only
// "SQLITE_ERROR[1]: " could not tell a missing table from a damaged file.
std::string describe(const CppSQLite3ExceptionA& e, const CppSQLite3DBA& db)
{
    std::string message = e.message();
    const std::string bare = std::string(cppSQLite3CodeName(e.code())) + "[" + std::to_string(e.code()) + "]: ";
    if (message == bare && db.handle() && e.code() != CPPSQLITE_ERROR)
        message += sqlite3_errmsg(db.handle());
    return message;
}

QString lastComponent(const QString& folder)
{
    return folder.mid(folder.lastIndexOf(u'/') + 1);
}

QString withoutTrailingSeparators(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

// A source file as SQLite opens it read-only through ATTACH: a "file:"
// URI with mode=ro, so copying from it never writes to it (no hot journal
// rolled back, no -wal checkpointed into it). Everything but '/' and the
// unreserved characters is percent-encoded: a '?' or '#' in a folder name
// would otherwise end the path.
std::string readOnlyUri(const std::string& path)
{
    return "file:" + QByteArray::fromStdString(path).toPercentEncoding("/").toStdString() + "?mode=ro";
}

bool isOutputFault(int code)
{
    const int primary = code & 0xFF;
    return primary == SQLITE_FULL || primary == SQLITE_IOERR;
}

// Why a series file whose schema could not be read is left out: the
// causes a user can act on by name, anything else in SQLite's words.
SkippedFile unreadable(const QString& path, int code, const std::string& message)
{
    SkippedFile file{path, 0, describeSqliteCode(code), QString()};
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: file.reasonKey = MergeDlgKey::Locked; break;
    case SQLITE_CORRUPT: file.reasonKey = MergeDlgKey::Damaged; break;
    case SQLITE_NOTADB: file.reasonKey = MergeDlgKey::NotADatabase; break;
    default: break;
    }
    if (file.reasonKey == 0 || file.reason.isEmpty()) {
        file.reasonKey = 0;
        file.reason = QString::fromStdString(message);
    }
    return file;
}

} // namespace

bool isSequenceNumber(const QString& text, int& number)
{
    if (text.isEmpty())
        return false;
    qint64 value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
        // Past 100000000 the answer is no; stopping here also keeps a text
        // of any length from overflowing.
        value = value * 10 + (c.unicode() - u'0');
        if (value >= 100000000)
            return false;
    }
    number = int(value);
    return true;
}

int collectSeriesFiles(const QString& sourceFolder, SeriesFiles& series, std::vector<SkippedFile>* skipped)
{
    const auto skip = [&](const QString& path, int key, const QString& reason, const QString& other = QString()) {
        if (skipped)
            skipped->push_back({path, key, reason, other});
    };
    const QString name = lastComponent(sourceFolder);
    const QString prefix = name + u'_';
    const QFileInfoList entries =
        QDir(sourceFolder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                         QDir::Name);
    bool found = false;
    std::map<QString, QString> chosenName;
    for (const QFileInfo& entry : entries) {
        const QString fileName = entry.fileName();
        // Compared as plain text: a folder name holding '*', '?' or '[' must
        // not act as a wildcard.
        if (!fileName.startsWith(prefix) || !fileName.endsWith(QLatin1String(".db")))
            continue;
        found = true;
        if (entry.isDir())
            continue;
        const QString part = fileName.mid(prefix.size());
        const qsizetype dot = part.lastIndexOf(u'.');
        int number = 0;
        if (dot < 0 || part.startsWith(u'.') || !isSequenceNumber(part.left(dot), number)) {
            skip(entry.filePath(), MergeDlgKey::NoSequenceNumber,
                 QStringLiteral("its name has no sequence number (%1_<number>.db, below 100000000)").arg(name));
            continue;
        }
        const QString key = QString::asprintf("%08d", number);
        auto earlier = chosenName.find(key);
        if (earlier != chosenName.end())
            skip(earlier->second, MergeDlgKey::SameSequenceNumber,
                 QStringLiteral("%1 has the same sequence number").arg(fileName), fileName);
        chosenName[key] = entry.filePath();
        series[key] = fileSystemName(sourceFolder + u'/' + fileName);
    }
    return found ? 0 : -1;
}

int readMergeColumns(const std::string& path, std::string& firstColumn, std::string& columnList,
                     std::vector<std::string>* columnNames)
{
    firstColumn.clear();
    columnList.clear();
    if (columnNames)
        columnNames->clear();
    CppSQLite3DBA db;
    try {
        db.open(path, SQLITE_OPEN_READONLY);
        CppSQLite3QueryA q = db.query("select * from DataGrpData limit 0,1");
        const int columns = q.columnCount();
        if (columns < 2)
            return -1;
        for (int i = 1; i < columns; ++i) {
            const char* name = q.columnName(i);
            if (i > 1)
                columnList += ',';
            columnList += name ? name : "";
            if (columnNames)
                columnNames->push_back(name ? name : "");
        }
        firstColumn = q.columnName(0);
        return 0;
    } catch (const CppSQLite3ExceptionA& e) {
        firstColumn.clear();
        columnList = describe(e, db);
        if (columnNames)
            columnNames->clear();
        return -1;
    }
}

int readDataGroupSchema(const std::string& path, std::string& createText, int* errorCode)
{
    CppSQLite3DBA db;
    try {
        db.open(path, SQLITE_OPEN_READONLY);
        CppSQLite3QueryA q =
            db.query("select sql from sqlite_master where type='table' and name='DataGrpData'");
        createText = q.atEnd() ? "" : q.textOr(0, "");
        return 0;
    } catch (const CppSQLite3ExceptionA& e) {
        createText = describe(e, db);
        if (errorCode)
            *errorCode = e.code();
        return -1;
    }
}

std::optional<std::string> rewriteFirstColumnAsKey(const std::string& createText, const std::string& firstColumn)
{
    if (firstColumn.empty())
        return std::nullopt;
    const std::size_t name = createText.find(firstColumn);
    const std::size_t comma = createText.find(',');
    if (name == std::string::npos || comma == std::string::npos || name >= comma)
        return std::nullopt;
    // A quote right after the name closes a quoted name, and stays.
    const std::size_t after = name + firstColumn.size();
    std::string replacement = firstColumn;
    if (after < createText.size() && (createText[after] == '\'' || createText[after] == '"'))
        replacement += createText[after];
    replacement += " INTEGER PRIMARY KEY";
    return createText.substr(0, name) + replacement + createText.substr(comma);
}

namespace {

struct TableColumn {
    std::string name;
    std::string type;
    int primaryKey = 0;
};

std::vector<TableColumn> dataGroupColumns(CppSQLite3DBA& db)
{
    std::vector<TableColumn> columns;
    CppSQLite3QueryA q =
        db.query("select name, type, pk from pragma_table_info(" + quoteLiteralA(kDataGroupTable) + ")");
    for (; !q.atEnd(); q.next())
        columns.push_back({q.textOr(0, ""), q.textOr(1, ""), q.intOr(2, 0)});
    return columns;
}

// Whether `createText` makes a DataGrpData of exactly these columns, in
// this order, whose first column is the table's only key and an alias of
// its rowid, so copied records are numbered from 1. Tried on a database in
// memory: the statement is prepared and run as SQLite would in the new
// file, so a rewrite that parses but means something else (the key's
// definition landed in a comment, a comment's words became a column, a
// second primary key) is caught as surely as one that does not parse.
bool makesKeyedTable(const std::string& createText, const std::vector<TableColumn>& expected)
{
    CppSQLite3DBA memory;
    try {
        memory.open(":memory:");
        memory.execUpdate(createText);
        const std::vector<TableColumn> made = dataGroupColumns(memory);
        if (made.size() != expected.size() || made.empty())
            return false;
        for (std::size_t i = 0; i < made.size(); ++i) {
            if (made[i].name != expected[i].name || (made[i].primaryKey != 0) != (i == 0))
                return false;
        }
        // A WITHOUT ROWID table has no rowid for the key to stand for.
        if (QByteArray::fromStdString(made[0].type).toUpper() != "INTEGER")
            return false;
        memory.query("select rowid from " + quoteIdentifierA(kDataGroupTable) + " limit 0");
        return true;
    } catch (const CppSQLite3ExceptionA&) {
        return false;
    }
}

} // namespace

int readMergeSchema(const std::string& path, std::string& createText)
{
    CppSQLite3DBA db;
    try {
        db.open(path, SQLITE_OPEN_READONLY);
        const std::vector<TableColumn> columns = dataGroupColumns(db);
        if (columns.empty()) {
            createText = "no such table: DataGrpData";
            return -1;
        }
        // The file's own CREATE TABLE with its first column made the key:
        // every constraint the panel gave its columns (NOT NULL, DEFAULT,
        // COLLATE, CHECK) stays.
        CppSQLite3QueryA own = db.query("select sql from sqlite_master where type='table' and name="
                                        + quoteLiteralA(kDataGroupTable));
        if (!own.atEnd()) {
            if (const auto rewritten = rewriteFirstColumnAsKey(own.textOr(0, ""), columns.front().name);
                rewritten && makesKeyedTable(*rewritten, columns)) {
                createText = *rewritten;
                return 0;
            }
        }
        // Where that edit cannot give the key (a comment around the first
        // column's name, a table-level PRIMARY KEY(...)), the table is built
        // from the columns SQLite lists: names and declared types, which
        // keep each column's affinity, so values are stored as the panel
        // stored them.
        std::string list;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            list += i == 0 ? "" : ", ";
            list += quoteIdentifierA(columns[i].name);
            if (i == 0)
                list += " INTEGER PRIMARY KEY";
            else if (!columns[i].type.empty())
                list += " " + columns[i].type;
        }
        createText = "CREATE TABLE " + quoteIdentifierA(kDataGroupTable) + "(" + list + ")";
        return 0;
    } catch (const CppSQLite3ExceptionA& e) {
        createText = describe(e, db);
        return -1;
    }
}

std::string createMergeFile(const std::string& outputPath, const std::string& createText)
{
    CppSQLite3DBA db;
    try {
        db.open(outputPath);
        db.execUpdate(createText);
        db.close();
        return std::string();
    } catch (const CppSQLite3ExceptionA& e) {
        return describe(e, db);
    }
}

std::string mergeDataGroups(const std::string& outputPath, const SeriesFiles& files,
                            const std::vector<std::string>& columnNames, const MergeProgress& progress,
                            std::string* failedFile, bool* cancelled)
{
    if (cancelled)
        *cancelled = false;
    std::string columns;
    for (const std::string& name : columnNames) {
        if (!columns.empty())
            columns += ',';
        columns += quoteIdentifierA(name);
    }
    const std::string table = quoteIdentifierA(kDataGroupTable);

    CppSQLite3DBA db;
    std::string current = outputPath;
    try {
        db.open(outputPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI);
        const int total = int(files.size());
        int i = 0;
        for (const auto& entry : files) {
            ++i;
            current = entry.second;
            const std::string alias = "dba" + std::to_string(i);
            // The path is bound, so quotes in folder or file names are data.
            CppSQLite3StatementA attach = db.prepare("attach ? as " + alias);
            attach.bindText(1, readOnlyUri(entry.second));
            attach.execute();
            attach.release();

            db.execUpdate("begin");
            const bool hasDataGroup = db.queryInt("select count(*) from " + alias
                                                  + ".sqlite_master where type='table' and name="
                                                  + quoteLiteralA(kDataGroupTable)) > 0;
            // One INSERT … SELECT per file keeps the copying inside SQLite,
            // at the speed of the sqlite3 shell; row-by-row copying through
            // a prepared INSERT runs at about half of it.
            if (hasDataGroup)
                db.execUpdate("insert into " + table + "(" + columns + ") select " + columns + " from " + alias +
                              "." + table);
            current = outputPath; // committing writes the output alone
            db.execUpdate("commit");
            // SQLite attaches at most ten files to a connection; detaching
            // each one after its copy lets a series of any length through.
            db.execUpdate("detach " + alias);

            if (progress && !progress(i, total)) {
                if (cancelled)
                    *cancelled = true;
                return "cancelled";
            }
        }
        db.close();
        return std::string();
    } catch (const CppSQLite3ExceptionA& e) {
        // A full disk or a failed write is the output's doing, whichever
        // series file was being copied; naming that file would send the
        // user looking in the wrong place.
        if (failedFile)
            *failedFile = isOutputFault(e.code()) ? outputPath : current;
        // Closing rolls back the transaction of the file that failed.
        return describe(e, db);
    }
}

QString sourceFolderOf(const QString& chosenFile)
{
    const qsizetype slash = chosenFile.lastIndexOf(u'/');
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : chosenFile.left(slash);
}

bool isRootFolder(const QString& folder)
{
    const qsizetype colon = folder.indexOf(u':');
    if (colon > 0 && colon == folder.size() - 1)
        return true;
    return !folder.isEmpty() && folder.count(u'/') == folder.size();
}

QString freeMergeOutputPath(const QString& outputFolder, const QString& seriesName)
{
    const QString folder = outputFolder.endsWith(u'/') ? outputFolder.chopped(1) : outputFolder;
    const auto taken = [](const QString& path) {
        const QFileInfo info(path);
        return info.exists() || info.isSymLink();
    };
    QString path = QStringLiteral("%1/%2Merge.db").arg(folder, seriesName);
    for (int n = 1; taken(path); ++n)
        path = QStringLiteral("%1/%2Merge%3.db").arg(folder, seriesName).arg(n);
    return path;
}

MergeOutcome runMerge(const MergePaths& paths, const MergeProgress& progress)
{
    MergeOutcome outcome;
    outcome.outputPath = paths.outputPath;
    const auto fail = [&outcome](const std::string& text, const QString& path) {
        outcome.text = QString::fromStdString(text);
        outcome.failedPath = path;
        return outcome;
    };

    const QString sourceFolder = withoutTrailingSeparators(paths.sourceFolder);
    if (sourceFolder.isEmpty()) {
        outcome.messageKey = MergeDlgKey::NoSourceFile;
        return outcome;
    }
    if (isRootFolder(sourceFolder)) {
        outcome.messageKey = MergeDlgKey::SourceIsRoot;
        return outcome;
    }
    if (paths.outputFolder.isEmpty()) {
        outcome.messageKey = MergeDlgKey::NoOutputFolder;
        return outcome;
    }
    // Opening a missing file would create it, and the merge never writes
    // outside its output.
    if (!QFileInfo(paths.chosenFile).isFile()) {
        outcome.messageKey = MergeDlgKey::NoSourceFile;
        return outcome;
    }

    SeriesFiles series;
    std::vector<SkippedFile> skipped;
    if (collectSeriesFiles(sourceFolder, series, &skipped) != 0 || series.empty()) {
        outcome.messageKey = MergeDlgKey::NoSeriesFiles;
        return outcome;
    }

    const std::string chosen = fileSystemName(paths.chosenFile);
    std::string firstColumn;
    std::string columnList;
    std::vector<std::string> columnNames;
    if (readMergeColumns(chosen, firstColumn, columnList, &columnNames) != 0)
        return fail(columnList.empty() ? std::string(kTooFewColumns) : columnList, paths.chosenFile);
    std::string seriesSchema;
    if (readDataGroupSchema(chosen, seriesSchema) != 0)
        return fail(seriesSchema, paths.chosenFile);
    std::string schema;
    if (readMergeSchema(chosen, schema) != 0)
        return fail(schema, paths.chosenFile);

    // Files of another shape, or that cannot be read, are left out. Testing
    // them before the output exists means a series of which nothing fits
    // leaves no empty file behind and is not reported as merged.
    SeriesFiles members;
    for (const auto& [key, path] : series) {
        std::string memberSchema;
        int code = 0;
        const QString name = fromFileSystemName(path);
        std::optional<SkippedFile> left;
        if (readDataGroupSchema(path, memberSchema, &code) != 0)
            left = unreadable(name, code, memberSchema);
        else if (memberSchema.empty())
            left = SkippedFile{name, MergeDlgKey::NoDataGroupTable, QStringLiteral("it holds no DataGrpData table"), {}};
        else if (memberSchema != seriesSchema)
            left = SkippedFile{name, MergeDlgKey::OtherShape,
                               QStringLiteral("its DataGrpData is not defined as the chosen file's"), {}};
        if (!left) {
            members.emplace(key, path);
            continue;
        }
        vlog::debugOutput(QStringLiteral("merge: skipped %1: %2").arg(name, left->reason));
        skipped.push_back(*left);
    }
    std::stable_sort(skipped.begin(), skipped.end(),
                     [](const SkippedFile& a, const SkippedFile& b) { return a.path < b.path; });
    outcome.skipped = skipped;
    if (members.empty()) {
        outcome.messageKey = MergeDlgKey::NoSeriesFiles;
        return outcome;
    }

    // Built under a temporary name and given its free name only when every
    // file is in: a killed merge leaves no "…Merge.db" that opens as a
    // whole one, and the next merge does not step to "…Merge1.db" for it.
    const QString seriesName = lastComponent(sourceFolder);
    QString outputPath = freeMergeOutputPath(paths.outputFolder, seriesName);
    NewFile target;
    if (!target.create(outputPath))
        return fail(systemErrorText(target.errorNumber()).toStdString(), outputPath);
    const std::string output = fileSystemName(target.tempPath());
    const auto outputFault = [&](const std::string& text, const std::string& file) {
        return fail(text, file == output ? outputPath : fromFileSystemName(file));
    };

    std::string error = createMergeFile(output, schema);
    if (!error.empty())
        return outputFault(error, output);
    std::string failedFile;
    error = mergeDataGroups(output, members, columnNames, progress, &failedFile, &outcome.cancelled);
    if (!error.empty()) {
        if (outcome.cancelled)
            return outcome;
        return outputFault(error, failedFile);
    }
    // Another merge may have taken the name meanwhile: then the next one.
    for (int attempt = 0; !target.commit(outputPath); ++attempt) {
        if (target.errorNumber() != EEXIST || attempt == 100)
            return fail(systemErrorText(target.errorNumber()).toStdString(), outputPath);
        outputPath = freeMergeOutputPath(paths.outputFolder, seriesName);
    }

    outcome.messageKey = MergeDlgKey::Done;
    outcome.mergedFiles = int(members.size());
    outcome.outputPath = outputPath;
    return outcome;
}
