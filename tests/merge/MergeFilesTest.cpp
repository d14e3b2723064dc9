// Merging a numbered series of data-record files, on series generated into
// a temporary folder.
#include "merge/MergeFiles.h"

#include "MergeFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

using namespace mergetest;

namespace {

// Owns a temporary folder and builds series folders in it. The merge helper fills MergePaths as a
// caller would, deriving the source folder from the chosen file.
class Merge : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // mkpath also succeeds when the folder exists already, so calling folder twice with one name
    // is harmless.
    QString folder(const QString& name) const
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(path);
        return path;
    }

    // A series folder <name> with files numbered as given; file n has
    // `count` records tagged n.
    QString series(const QString& name, const std::vector<int>& numbers, int count = 2) const
    {
        const QString path = folder(name);
        for (int n : numbers)
            writeSeriesFile(QStringLiteral("%1/%2_%3.db").arg(path, name).arg(n), count, n);
        return path;
    }

    MergeOutcome merge(const QString& chosenFile, const QString& outputFolder) const
    {
        MergePaths paths;
        paths.chosenFile = chosenFile;
        paths.sourceFolder = sourceFolderOf(chosenFile);
        paths.outputFolder = outputFolder;
        // The output path starts as the folder. A successful merge reports the file it actually
        // created there, and a failed path check hands back the value given (see
        // PathChecksAnswerWithTheirMessage).
        paths.outputPath = outputFolder;
        return runMerge(paths);
    }

    // The files left out, and the MergeDlg key of each one's reason.
    static QStringList skippedPaths(const MergeOutcome& outcome)
    {
        // Paths are kept in the order the outcome lists the skipped files.
        QStringList paths;
        for (const SkippedFile& file : outcome.skipped)
            paths << file.path;
        return paths;
    }
    static std::vector<int> skipKeys(const MergeOutcome& outcome)
    {
        std::vector<int> keys;
        for (const SkippedFile& file : outcome.skipped)
            keys.push_back(file.reasonKey);
        return keys;
    }

    static std::vector<std::string> tagsInKeyOrder(const QString& path)
    {
        // Value1 holds the tag of the file each record came from, so reading it by key shows the
        // order the files were merged in.
        return rows(path, "select Value1 from DataGrpData order by RecordNo");
    }

    QTemporaryDir dir;
};

} // namespace

// Only plain ASCII digit strings below 100000000 count, and leading zeros are allowed ("00000001"
// gives 1). Signs, blanks, a decimal point, an empty string, too many digits and full-width digits
// are all refused. The number is compared only for accepted rows.
TEST(MergeNames, SequenceNumbers)
{
    const struct {
        const char* text;
        bool accepted;
        int number;
    } cases[] = {
        {"0", true, 0},           {"5", true, 5},         {"00000001", true, 1}, {"99999999", true, 99999999},
        {"100000000", false, 0},  {"123456789", false, 0}, {"", false, 0},       {"a", false, 0},
        {"1a", false, 0},         {"-1", false, 0},       {"+1", false, 0},      {" 1", false, 0},
        {"1.5", false, 0},        {"99999999999999999999999999", false, 0},
        {"\xef\xbc\x91", false, 0}, // a full-width digit one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int number = -1;
        EXPECT_EQ(isSequenceNumber(QString::fromUtf8(c.text), number), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(number, c.number);
        }
    }
}

// sourceFolderOf gives the parent folder: "/" for a file at the root and an empty string for a
// bare name. isRootFolder holds for "/", "//" and a drive letter with its colon, but not for a
// lone ":" or a plain name.
TEST(MergeNames, FoldersAndRoots)
{
    EXPECT_EQ(sourceFolderOf(QStringLiteral("/data/log/Line1/Line1_2.db")), QStringLiteral("/data/log/Line1"));
    EXPECT_EQ(sourceFolderOf(QStringLiteral("/x.db")), QStringLiteral("/"));
    EXPECT_EQ(sourceFolderOf(QStringLiteral("x.db")), QString());
    for (const char* root : {"/", "//", "D:", "E:"})
        EXPECT_TRUE(isRootFolder(QString::fromLatin1(root))) << root;
    for (const char* folder : {"/data", "D:/log", ":", "a"})
        EXPECT_FALSE(isRootFolder(QString::fromLatin1(folder))) << folder;
}

// The merged table gets its first column as INTEGER PRIMARY KEY so copied
// records are numbered anew. Editing the CREATE TABLE text for that broke
// on a comment holding the column's name (the edit landed in the comment
// and every key was NULL) and on a table-level PRIMARY KEY(...) (two
// primary keys: the merge failed); building the table from the listed
// columns instead lost NOT NULL, DEFAULT and COLLATE. The edited text is
// kept wherever it gives the key, the listed columns serve where not.
TEST_F(Merge, NewKeysWhateverTheCreateTableSays)
{
    const struct {
        const char* what;
        const char* schema;
        // Rows with two initializers leave this null, so their output schema is not compared.
        const char* mergedSql = nullptr; // the merged file's CREATE TABLE, where checked
    } cases[] = {
        {"a comment the edit leaves as it is",
         "CREATE TABLE DataGrpData(RecordNo INTEGER, -- written by the panel\n CollectTime TEXT NOT NULL, "
         "Value1 REAL, Value2 REAL)",
         "CREATE TABLE DataGrpData(RecordNo INTEGER PRIMARY KEY, -- written by the panel\n CollectTime TEXT NOT "
         "NULL, Value1 REAL, Value2 REAL)"},
        {"NOT NULL DEFAULT 0 COLLATE NOCASE",
         "CREATE TABLE DataGrpData(RecordNo INTEGER NOT NULL, CollectTime TEXT NOT NULL DEFAULT '' COLLATE "
         "NOCASE, Value1 REAL NOT NULL DEFAULT 0 COLLATE NOCASE, Value2 REAL NOT NULL DEFAULT 0 COLLATE NOCASE)",
         "CREATE TABLE DataGrpData(RecordNo INTEGER PRIMARY KEY, CollectTime TEXT NOT NULL DEFAULT '' COLLATE "
         "NOCASE, Value1 REAL NOT NULL DEFAULT 0 COLLATE NOCASE, Value2 REAL NOT NULL DEFAULT 0 COLLATE NOCASE)"},
        {"a table-level key: two keys after the edit, so the listed columns",
         "CREATE TABLE DataGrpData(RecordNo INTEGER NOT NULL, CollectTime TEXT, Value1 REAL, Value2 REAL, "
         "PRIMARY KEY(RecordNo))",
         "CREATE TABLE \"DataGrpData\"(\"RecordNo\" INTEGER PRIMARY KEY, \"CollectTime\" TEXT, \"Value1\" REAL, "
         "\"Value2\" REAL)"},
        {"block comment naming the key",
         "CREATE TABLE DataGrpData(/* RecordNo, the panel's counter */ RecordNo INTEGER, CollectTime TEXT, "
         "Value1 REAL, Value2 REAL)"},
        {"line comment after the key",
         "CREATE TABLE DataGrpData(RecordNo INTEGER -- RecordNo, from 1\n, CollectTime TEXT, Value1 REAL, "
         "Value2 REAL)"},
        {"table-level primary key",
         "CREATE TABLE DataGrpData(RecordNo INTEGER, CollectTime TEXT, Value1 REAL, Value2 REAL, "
         "PRIMARY KEY(RecordNo, CollectTime))"},
        {"named constraint", "CREATE TABLE DataGrpData(RecordNo INTEGER NOT NULL, CollectTime TEXT, Value1 REAL, "
                             "Value2 REAL, CONSTRAINT pk PRIMARY KEY(RecordNo))"},
    };
    // Each schema gets a fresh root with two files of two records each. The series folder is
    // inside the root, and the output is written to the root itself.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root;
        const QString source = root.filePath(QStringLiteral("Line1"));
        QDir().mkpath(source);
        for (int n : {1, 2})
            writeSeriesFile(QStringLiteral("%1/Line1_%2.db").arg(source).arg(n), 2, n, c.schema);
        const MergeOutcome outcome = merge(source + QStringLiteral("/Line1_1.db"), root.path());
        ASSERT_TRUE(outcome.succeeded()) << outcome.text.toStdString();
        // The keys come out as 1 to 4 across both files, file 1 first, whatever the source keys
        // were.
        EXPECT_EQ(rows(outcome.outputPath, "select RecordNo, Value1 from DataGrpData order by rowid"),
                  (std::vector<std::string>{"1|1.0", "2|1.0", "3|2.0", "4|2.0"}));
        // Column 0 reporting pk 1 with type INTEGER shows it became the rowid key. Column 2 still
        // reading REAL shows the other column types survived either route.
        EXPECT_EQ(scalar(outcome.outputPath, "select pk, type from pragma_table_info('DataGrpData') where cid = 0"),
                  "1|INTEGER");
        EXPECT_EQ(scalar(outcome.outputPath, "select type from pragma_table_info('DataGrpData') where cid = 2"),
                  "REAL");
        if (c.mergedSql) {
            EXPECT_EQ(scalar(outcome.outputPath, "select sql from sqlite_master where name = 'DataGrpData'"),
                      c.mergedSql);
        }
    }
}

// The text from the named first column up to the first ',' is replaced by the name plus "INTEGER
// PRIMARY KEY". For example, "RecordNo INTEGER NOT NULL," becomes "RecordNo INTEGER PRIMARY KEY,".
// No rewrite is given when there is no ',', when a ',' comes before the name, or when the name is
// absent.
TEST(MergeSchema, FirstColumnRewrittenAsTheKey)
{
    const struct {
        const char* schema;
        const char* rewritten; // null: the text gives no rewrite
    } cases[] = {
        {"CREATE TABLE DataGrpData(RecordNo INTEGER NOT NULL,CollectTime TEXT)",
         "CREATE TABLE DataGrpData(RecordNo INTEGER PRIMARY KEY,CollectTime TEXT)"},
        // The quote that closes a quoted name stays.
        {"CREATE TABLE DataGrpData('RecordNo' INT, CollectTime TEXT)",
         "CREATE TABLE DataGrpData('RecordNo' INTEGER PRIMARY KEY, CollectTime TEXT)"},
        {"CREATE TABLE DataGrpData(\"RecordNo\" INT, CollectTime TEXT)",
         "CREATE TABLE DataGrpData(\"RecordNo\" INTEGER PRIMARY KEY, CollectTime TEXT)"},
        {"CREATE TABLE DataGrpData(RecordNo INTEGER)", nullptr},         // no ','
        {"CREATE TABLE DataGrpData(/* a, b */ RecordNo INTEGER, X)", nullptr}, // ',' before the name
        {"CREATE TABLE DataGrpData(Key INTEGER, X)", nullptr},           // no such name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.schema);
        const std::optional<std::string> result = rewriteFirstColumnAsKey(c.schema, "RecordNo");
        // The presence of a result must match whether a rewrite is expected before the text itself
        // is compared.
        ASSERT_EQ(result.has_value(), c.rewritten != nullptr);
        if (result) {
            EXPECT_EQ(*result, c.rewritten);
        }
    }
}

// Files 3, 10 and 2 merge in numeric order 2, 3, 10, where text order would give 10, 2, 3.
// Repeating the merge into the same folder picks the next free name each time: Line1Merge.db, then
// Line1Merge1.db, then Line1Merge2.db.
TEST_F(Merge, SeriesInNumberOrderIntoFreeOutputNames)
{
    const QString source = series(QStringLiteral("Line1"), {3, 10, 2});
    const QString out = folder(QStringLiteral("out"));
    const char* const names[] = {"Line1Merge.db", "Line1Merge1.db", "Line1Merge2.db"};
    for (const char* name : names) {
        const MergeOutcome outcome = merge(source + QStringLiteral("/Line1_3.db"), out);
        ASSERT_TRUE(outcome.succeeded()) << outcome.text.toStdString();
        EXPECT_EQ(outcome.outputPath, out + u'/' + QLatin1String(name));
        EXPECT_EQ(outcome.mergedFiles, 3);
        EXPECT_TRUE(outcome.skipped.empty());
        EXPECT_EQ(tagsInKeyOrder(outcome.outputPath),
                  (std::vector<std::string>{"2.0", "2.0", "3.0", "3.0", "10.0", "10.0"}));
        // RecordNo starts again from 1 in each output, while CollectTime is carried into the
        // merged rows.
        EXPECT_EQ(rows(outcome.outputPath, "select RecordNo, CollectTime from DataGrpData order by RecordNo limit 2"),
                  (std::vector<std::string>{"1|2026-01-01 00:00:11", "2|2026-01-01 00:00:12"}));
    }
    // The first column became the key, so further records get new keys.
    EXPECT_EQ(scalar(out + QStringLiteral("/Line1Merge.db"),
                     "select pk from pragma_table_info('DataGrpData') where name = 'RecordNo'"),
              "1");
}

// SQLite attaches at most ten files to one connection: a merge that kept
// every file attached stopped after the tenth.
TEST_F(Merge, SeriesLongerThanTheAttachLimitMergesWhole)
{
    std::vector<int> numbers;
    for (int n = 1; n <= 15; ++n)
        numbers.push_back(n);
    // Fifteen files of three records give 45 rows keyed 1 to 45. The last key must carry tag 15,
    // so no file beyond the tenth was lost.
    const QString source = series(QStringLiteral("Line1"), numbers, 3);
    const MergeOutcome outcome = merge(source + QStringLiteral("/Line1_1.db"), folder(QStringLiteral("out")));
    ASSERT_TRUE(outcome.succeeded()) << outcome.text.toStdString();
    EXPECT_EQ(outcome.mergedFiles, 15);
    EXPECT_EQ(scalar(outcome.outputPath, "select count(*), min(RecordNo), max(RecordNo) from DataGrpData"),
              "45|1|45");
    EXPECT_EQ(scalar(outcome.outputPath, "select Value1 from DataGrpData where RecordNo = 45"), "15.0");
    // The self-join counts neighbouring keys whose tag goes down. Zero means the tags never
    // decrease along the keys, so number order holds across all fifteen files.
    EXPECT_EQ(scalar(outcome.outputPath,
                     "select count(*) from DataGrpData a join DataGrpData b on b.RecordNo = a.RecordNo + 1 "
                     "where b.Value1 < a.Value1"),
              "0");
}

TEST_F(Merge, NamesOutsideTheSeriesAreSkipped)
{
    const QString source = series(QStringLiteral("Line1"), {5});
    // Only names of the form "Line1_<n>.db" take part. Names that start with the prefix and end in
    // ".db" but have no valid number are reported as skipped. "other.db", "Line1-2.db" and the
    // journal file are ignored without a report.
    for (const char* name : {"Line1_123456789.db", "Line1_a.db", "Line1_.db", "Line1_1.bak.db", "other.db",
                             "Line1-2.db", "Line1_3.db-journal"})
        writeSeriesFile(source + u'/' + QLatin1String(name), 1, 99);
    // A folder with a valid series name is neither merged nor reported.
    QDir(source).mkdir(QStringLiteral("Line1_7.db"));

    const MergeOutcome outcome = merge(source + QStringLiteral("/Line1_5.db"), folder(QStringLiteral("out")));
    ASSERT_TRUE(outcome.succeeded()) << outcome.text.toStdString();
    EXPECT_EQ(outcome.mergedFiles, 1);
    EXPECT_EQ(tagsInKeyOrder(outcome.outputPath), (std::vector<std::string>{"5.0", "5.0"}));
    QStringList expected;
    for (const char* name : {"Line1_.db", "Line1_1.bak.db", "Line1_123456789.db", "Line1_a.db"})
        expected << source + u'/' + QLatin1String(name);
    // The skipped files come back in name order, each with the NoSequenceNumber reason.
    EXPECT_EQ(skippedPaths(outcome), expected);
    EXPECT_EQ(skipKeys(outcome), std::vector<int>(4, MergeDlgKey::NoSequenceNumber));
}

TEST_F(Merge, DuplicateSequenceNumberMergesOneFile)
{
    const QString source = series(QStringLiteral("Line1"), {1, 2});
    // "01" reads as 1, the same number as Line1_1.db. Only Line1_1.db's records (tag 1) are
    // merged, and Line1_01.db is skipped with SameSequenceNumber. Its otherFile names the file
    // that was kept.
    writeSeriesFile(source + QStringLiteral("/Line1_01.db"), 2, 99);
    const MergeOutcome outcome = merge(source + QStringLiteral("/Line1_2.db"), folder(QStringLiteral("out")));
    ASSERT_TRUE(outcome.succeeded()) << outcome.text.toStdString();
    EXPECT_EQ(outcome.mergedFiles, 2);
    EXPECT_EQ(tagsInKeyOrder(outcome.outputPath), (std::vector<std::string>{"1.0", "1.0", "2.0", "2.0"}));
    EXPECT_EQ(skippedPaths(outcome), QStringList{source + QStringLiteral("/Line1_01.db")});
    ASSERT_EQ(outcome.skipped.size(), 1u);
    EXPECT_EQ(outcome.skipped[0].reasonKey, MergeDlgKey::SameSequenceNumber);
    EXPECT_EQ(outcome.skipped[0].otherFile, QStringLiteral("Line1_1.db"));
}

// The chosen file only supplies the shape; series files of another shape,
// or that are no database at all, are left out and the rest merged.
TEST_F(Merge, FilesOfAnotherShapeAreSkipped)
{
    // Files 1 and 6 match the chosen shape. File 2 has an extra column, file 3 is text, file 4 is
    // empty and file 5 has no DataGrpData table.
    const QString source = series(QStringLiteral("Line1"), {1, 6});
    writeSeriesFile(source + QStringLiteral("/Line1_2.db"), 2, 2,
                    "CREATE TABLE DataGrpData(RecordNo INTEGER PRIMARY KEY,CollectTime TEXT,Value1 REAL,Value2 "
                    "REAL,Value3 REAL)");
    QFile text(source + QStringLiteral("/Line1_3.db"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray("RecordNo,CollectTime\n1,2026-01-01\n").repeated(40));
    text.close();
    QFile(source + QStringLiteral("/Line1_4.db")).open(QIODevice::WriteOnly); // empty file
    exec(source + QStringLiteral("/Line1_5.db"), "create table Other(x);");

    // Not a member of the series, only its shape counts.
    const QString chosen = source + QStringLiteral("/pick.db");
    // pick.db lies outside the series, so its tag-0 record never reaches the output. It only fixes
    // the expected columns.
    writeSeriesFile(chosen, 1, 0);
    const MergeOutcome outcome = merge(chosen, folder(QStringLiteral("out")));
    ASSERT_TRUE(outcome.succeeded()) << outcome.text.toStdString();
    EXPECT_EQ(outcome.mergedFiles, 2);
    EXPECT_EQ(tagsInKeyOrder(outcome.outputPath), (std::vector<std::string>{"1.0", "1.0", "6.0", "6.0"}));
    QStringList expected;
    for (int n : {2, 3, 4, 5})
        expected << QStringLiteral("%1/Line1_%2.db").arg(source).arg(n);
    EXPECT_EQ(skippedPaths(outcome), expected);
    // Each reason has its language text: the window says it in the user's
    // language, the command line in English.
    EXPECT_EQ(skipKeys(outcome), (std::vector<int>{MergeDlgKey::OtherShape, MergeDlgKey::NotADatabase,
                                                   MergeDlgKey::NoDataGroupTable, MergeDlgKey::NoDataGroupTable}));
}

TEST_F(Merge, NamesWithQuotesBlanksAndChinese)
{
    // The folder, the series name, the column names and the output folder all hold quotes, blanks
    // or Chinese, so every name must be quoted correctly in the SQL the merge builds.
    const QString name = QStringLiteral("线 'A\" 1");
    const QString source = folder(name);
    // The first column name contains doubled double quotes, the second doubled single quotes, the
    // third a comma, and the fourth is bracket-quoted Chinese. The comma inside "a,b" comes after
    // the real separator.
    const std::string schema =
        "CREATE TABLE DataGrpData(\"Rec \"\"No\"\"\" INTEGER, 'Value ''x''' REAL, \"a,b\" TEXT, [数据 值] REAL)";
    for (int n : {2, 1}) {
        const QString path = QStringLiteral("%1/%2_%3.db").arg(source, name).arg(n);
        // Both files use keys 7 and 8, and file n puts n in the second column of its first row.
        exec(path, schema + ";insert into DataGrpData values(7, " + std::to_string(n) +
                       ", 'x''y', 1.5), (8, 0, null, 2.5);");
    }
    const QString out = folder(QStringLiteral("o'ut \"出\""));
    const MergeOutcome outcome = merge(QStringLiteral("%1/%2_2.db").arg(source, name), out);
    ASSERT_TRUE(outcome.succeeded()) << outcome.text.toStdString();
    EXPECT_EQ(outcome.outputPath, QStringLiteral("%1/%2Merge.db").arg(out, name));
    // The keys 7, 8, 7, 8 become 1 to 4 in file order. The stored text is x'y with its quote
    // unescaped, and the null is kept.
    EXPECT_EQ(rows(outcome.outputPath, "select * from DataGrpData order by 1"),
              (std::vector<std::string>{"1|1.0|x'y|1.5", "2|0.0|<null>|2.5", "3|2.0|x'y|1.5", "4|0.0|<null>|2.5"}));
    // The first column keeps its name with its inner quotes and becomes the key.
    EXPECT_EQ(scalar(outcome.outputPath, "select name, pk from pragma_table_info('DataGrpData') where cid = 0"),
              "Rec \"No\"|1");
}

// Calls runMerge directly with the paths in the order source folder, chosen file, output folder
// and output path. Each failed check returns its MergeDlg key and hands back the output path given
// ("shown").
TEST_F(Merge, PathChecksAnswerWithTheirMessage)
{
    const QString source = series(QStringLiteral("Line1"), {1});
    const QString chosen = source + QStringLiteral("/Line1_1.db");
    const QString out = folder(QStringLiteral("out"));
    const QString empty = folder(QStringLiteral("Empty"));
    writeSeriesFile(empty + QStringLiteral("/other.db"), 1, 1);
    const QString onlyFolders = folder(QStringLiteral("Line2"));
    // Line2 holds only a folder named like a series file plus a file outside the series, so it
    // counts as having no series file.
    QDir(onlyFolders).mkdir(QStringLiteral("Line2_1.db"));
    writeSeriesFile(onlyFolders + QStringLiteral("/x.db"), 1, 1);

    const struct {
        const char* what;
        QString sourceFolder, chosenFile, outputFolder;
        int key;
    } cases[] = {
        {"no source folder", QString(), chosen, out, MergeDlgKey::NoSourceFile},
        {"file-system root", QStringLiteral("/"), chosen, out, MergeDlgKey::SourceIsRoot},
        {"drive root", QStringLiteral("E:"), chosen, out, MergeDlgKey::SourceIsRoot},
        {"no output folder", source, chosen, QString(), MergeDlgKey::NoOutputFolder},
        {"chosen file gone", source, source + QStringLiteral("/gone.db"), out, MergeDlgKey::NoSourceFile},
        {"no series file", empty, empty + QStringLiteral("/other.db"), out, MergeDlgKey::NoSeriesFiles},
        {"only a folder named like one", onlyFolders, onlyFolders + QStringLiteral("/x.db"), out,
         MergeDlgKey::NoSeriesFiles},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MergeOutcome outcome =
            runMerge({c.sourceFolder, c.chosenFile, c.outputFolder, QStringLiteral("shown")});
        EXPECT_EQ(outcome.messageKey, c.key);
        EXPECT_EQ(outcome.outputPath, QStringLiteral("shown"));
    }
    // No check wrote to the output folder, and none created the missing chosen file.
    EXPECT_TRUE(QDir(out).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_FALSE(QFile::exists(source + QStringLiteral("/gone.db")));
}

// When the chosen file itself cannot be read, messageKey is 0 and text carries the message. That
// is SQLite's error name, code and wording, or "Too few columns" for a table with only a key
// column. failedPath names the chosen file.
TEST_F(Merge, ChosenFileProblemsShowTheirText)
{
    const QString source = series(QStringLiteral("Line1"), {1});
    const QString out = folder(QStringLiteral("out"));
    exec(source + QStringLiteral("/noTable.db"), "create table Other(x, y);");
    exec(source + QStringLiteral("/oneColumn.db"), "create table DataGrpData(RecordNo integer primary key);");
    QFile text(source + QStringLiteral("/text.db"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray("this is no database, only text\n").repeated(64));
    text.close();

    const struct {
        const char* file;
        const char* text;
    } cases[] = {
        {"noTable.db", "SQLITE_ERROR[1]: no such table: DataGrpData"},
        {"oneColumn.db", "Too few columns"},
        {"text.db", "SQLITE_NOTADB[26]: file is not a database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString chosen = source + u'/' + QLatin1String(c.file);
        const MergeOutcome outcome = merge(chosen, out);
        EXPECT_EQ(outcome.messageKey, 0);
        EXPECT_EQ(outcome.text.toStdString(), c.text);
        EXPECT_EQ(outcome.failedPath, chosen);
    }
    EXPECT_TRUE(QDir(out).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// A merge that fails or is cancelled after the output was named leaves no
// file behind, and no merge ever changes a file of the series.
TEST_F(Merge, FailuresLeaveNoOutputAndSourcesUnchanged)
{
    const QString source = series(QStringLiteral("Line1"), {1, 2, 3});
    const QString chosen = source + QStringLiteral("/Line1_1.db");
    const auto before = snapshot(source);

    // With the output folder missing, creating Line1Merge.db fails with the system's message, and
    // failedPath points at that intended file.
    const QString missing = dir.filePath(QStringLiteral("missing"));
    MergeOutcome outcome = merge(chosen, missing);
    EXPECT_EQ(outcome.text.toStdString(), "No such file or directory");
    EXPECT_EQ(outcome.failedPath, missing + QStringLiteral("/Line1Merge.db"));

    const QString out = folder(QStringLiteral("out"));
    const MergePaths paths{source, chosen, out, out};
    // The progress callback returns false once done reaches 2, which cancels the merge. The
    // outcome is cancelled and not succeeded, and the part-written output is gone from the folder.
    outcome = runMerge(paths, [](int done, int) { return done < 2; });
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.succeeded());
    EXPECT_TRUE(QDir(out).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    outcome = runMerge(paths);
    EXPECT_TRUE(outcome.succeeded());
    // Neither the failures, the cancel nor the full merge changed any file of the series.
    EXPECT_EQ(before, snapshot(source));
}

TEST_F(Merge, ReadOnlyOutputFolder)
{
    const QString source = series(QStringLiteral("Line1"), {1});
    const QString out = folder(QStringLiteral("readonly"));
    const auto writable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // With read and execute but no write, the owner cannot create files there. The probe then
    // tells whether this user is bound by that, and skips the test if it is not.
    QFile::setPermissions(out, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile probe(out + QStringLiteral("/probe"));
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        QFile::setPermissions(out, writable);
        GTEST_SKIP() << "folder permissions do not bind this user (root)";
    }
    const MergeOutcome outcome = merge(source + QStringLiteral("/Line1_1.db"), out);
    // Write permission is restored before the checks, so the outcome is tested on a folder the
    // temporary directory can clean up.
    QFile::setPermissions(out, writable);
    EXPECT_FALSE(outcome.succeeded());
    // The merge reports the system's "Permission denied" and leaves no part-written file.
    EXPECT_EQ(outcome.text.toStdString(), "Permission denied");
    EXPECT_TRUE(QDir(out).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}
