/*
 * These tests exercise small utilities, most of them through a table of cases. They cover path
 * extension and existence, which texts count as plain decimal numbers, and the number that a
 * cell's text begins with. They also check conversion between UTF-8, UTF-16 and ANSI with the
 * lifetime of the returned buffers, and INI reading and writing by Windows profile rules. Logging
 * is tested before and after configuration, and so is a folder built under a hidden temporary name
 * and renamed into place only when complete.
 */
#include "common/TestFiles.h"
#include "util/CCodeConverter.h"
#include "util/Log.h"
#include "util/NewFile.h"
#include "util/NumberText.h"
#include "util/PathUtil.h"
#include "util/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <gtest/gtest.h>

TEST(PathUtil, FileExtension)
{
    // The extension is whatever follows the last dot in the whole path, not only in the file name,
    // so "dir.v2/name" gives "v2/name"; a trailing dot or no dot gives an empty extension.
    const struct {
        const char* path;
        const char* extension;
    } cases[] = {{"a/Line1.db", "db"}, {"a/name.", ""}, {"a/name", ""}, {"x.tar.gz", "gz"},
                 {"dir.v2/name", "v2/name"}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(getFileExtension(QString::fromUtf8(c.path)), QString::fromUtf8(c.extension)) << c.path;
}

// A plain number is an optional minus sign and digits, with at most one dot that needs digits on
// both sides; a plus sign, an exponent, spaces or a doubled sign are all refused.
TEST(NumberText, PlainDecimalNumbersOnly)
{
    const struct {
        const char* text;
        bool number;
    } cases[] = {{"0", true},    {"-12.5", true}, {"100", true},  {"", false},   {"-", false},
                 {".5", false},  {"5.", false},   {"1.2.3", false}, {"+1", false}, {"1e3", false},
                 {" 1", false},  {"--1", false},  {"-.5", false}};
    for (const auto& c : cases)
        EXPECT_EQ(isNumberText(QString::fromLatin1(c.text)), c.number) << c.text;
}

// Leading spaces are skipped and a plus or minus sign, a bare leading dot and an exponent are
// read, but the exponent only when digits follow ("1e" gives 1). Reading stops at the first
// character that cannot continue the number ("1-2" gives 1). No number, inf, nan and an overflow
// such as 1e999 all give 0.
TEST(NumberText, LeadingNumberReadsWhatACellBeginsWith)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"12.5", 12.5},  {"12.5abc", 12.5}, {"abc", 0.0},     {"", 0.0},       {"  -3", -3.0},
        {"+4.25", 4.25}, {".5", 0.5},       {"1e3", 1000.0},  {"1e", 1.0},     {"2e-1x", 0.2},
        {"-", 0.0},      {"--1", 0.0},      {"1-2", 1.0},     {"inf", 0.0},    {"nan", 0.0},
        {"1e999", 0.0},  {"7\u00b0C", 7.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(leadingNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(PathUtil, PathExists)
{
    TempFolder t;
    EXPECT_FALSE(pathExists(""));
    EXPECT_TRUE(pathExists(t.root()));
    EXPECT_FALSE(pathExists(t.path("missing")));
}

// A null input gives a null result, while an empty string gives a non-null pointer to a
// terminator.
TEST(CodeConverter, RoundTripsAndBufferLifetime)
{
    CCodeConverter c;
    EXPECT_EQ(c.utf8ToWide(nullptr), nullptr);
    EXPECT_EQ(c.wideToUtf8(nullptr), nullptr);
    const char16_t* empty = c.utf8ToWide("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], 0);
    // Results belong to the converter and stay readable until it is destroyed, so two results
    // taken one after the other can both be checked afterwards.
    const char* first = c.wideToUtf8(u"液位 level");
    const char* second = c.ansiToUtf8("plain");
    // Both results stay valid while the converter lives.
    EXPECT_STREQ(first, "液位 level");
    EXPECT_STREQ(second, "plain");
    EXPECT_EQ(std::u16string(c.utf8ToWide("温度")), u"温度");
    // Invalid UTF-8 is replaced, not refused.
    EXPECT_NE(c.utf8ToWide("\xff\xfe"), nullptr);
    EXPECT_NE(c.wideToAnsi(u"\U0001F600"), nullptr);
}

// Section and key names match without regard to case, and the first matching section and first
// matching key win: "MaxRow = 250abc" gives 250 from its leading digits with spaces around "="
// trimmed, while the later maxrow=7 and the second section's MAXROW=9 are ignored. A key that is
// present but empty gives an empty string, not the default.
TEST(ProfileFile, WindowsSemantics)
{
    TempFolder t;
    const QString path = t.path("RoruDize.ini");
    writeAll(path, "; settings\r\n[VantrelTool]\r\nLANGUAGEID=1\r\n\r\n[maxrowsinglepage]\r\n"
                   "MaxRow = 250abc\r\nmaxrow=7\r\nEmpty=\r\n[MaxRowSinglePage]\r\nMAXROW=9\r\n"
                   "Neg=-12\r\nQuoted=\"a b\"\r\n");
    ProfileFile ini(path);
    EXPECT_EQ(ini.getInt("vantreltool", "languageid", 0), 1);
    EXPECT_EQ(ini.getInt("MaxRowSinglePage", "MAXROW", 1000), 250) << "first section, first key, leading digits";
    EXPECT_EQ(ini.getInt("MaxRowSinglePage", "Missing", 1000), 1000);
    EXPECT_EQ(ini.getInt("NoSection", "MAXROW", -1), -1);
    EXPECT_EQ(ini.getString("MaxRowSinglePage", "Empty", "default"), "");
    EXPECT_EQ(ini.getString("MaxRowSinglePage", "Quoted", ""), "");
    EXPECT_EQ(ini.getString("LineSet", "RANGEMIN", "0.0"), "0.0");
    EXPECT_EQ(ini.getString("VantrelTool", "LANGUAGEID", "", 1), "") << "a one-character buffer holds nothing";

    // A write replaces only the first matching key's line, written with the key as passed; a new
    // key goes at the end of its section and a new section at the end of the file.
    ASSERT_TRUE(ini.writeString("MAXROWSINGLEPAGE", "maxrow", "500"));
    ASSERT_TRUE(ini.writeString("LineSet", "RANGEMIN", "-5.5"));
    ASSERT_TRUE(ini.writeString("VantrelTool", "Other", "x"));
    EXPECT_EQ(ini.getInt("MaxRowSinglePage", "MAXROW", 0), 500);
    EXPECT_EQ(ini.getString("LineSet", "RANGEMIN", ""), "-5.5");
    EXPECT_EQ(ini.getInt("VantrelTool", "LANGUAGEID", 0), 1);
    const QString text = QString::fromUtf8(readAll(path));
    // The rewritten file uses "\n" line endings where the original had "\r\n", and the comment
    // line is kept.
    EXPECT_TRUE(text.startsWith("; settings\n[VantrelTool]\nLANGUAGEID=1\nOther=x\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("maxrow=500\nmaxrow=7\n")) << "only the first key is written";
    EXPECT_TRUE(text.contains("[MaxRowSinglePage]\nMAXROW=9\n")) << "the second section stays";
    EXPECT_TRUE(text.endsWith("[LineSet]\nRANGEMIN=-5.5\n"));
    EXPECT_EQ(QDir(t.root()).entryList(QDir::Files), QStringList{"RoruDize.ini"}) << "no temporary file left";
}

// A missing file reads as defaults, and a write creates it holding one section; a write into a
// folder that does not exist returns false.
TEST(ProfileFile, WriteCreatesFileAndFailsCleanly)
{
    TempFolder t;
    ProfileFile fresh(t.path("new.ini"));
    EXPECT_EQ(fresh.getInt("MaxRowSinglePage", "MAXROW", 1000), 1000);
    ASSERT_TRUE(fresh.writeString("MaxRowSinglePage", "MAXROW", "200"));
    EXPECT_EQ(QString::fromUtf8(readAll(t.path("new.ini"))), "[MaxRowSinglePage]\nMAXROW=200\n");
    ProfileFile nowhere(t.path("no/such/folder/x.ini"));
    EXPECT_FALSE(nowhere.writeString("a", "b", "c"));
}

// Logging before any configuration writes nothing and does not fail.
TEST(Logging, UnconfiguredIsSilentAndConfiguredWritesTheEntry)
{
    TempFolder t;
    VLOG_ERROR("EditWnd/VantrelDoc", "nothing configured yet");
    EXPECT_FALSE(vlog::configure(t.path("missing.cfg").toStdString()));
    const QString logFile = t.path("test.log");
    writeAll(t.path("log.cfg"), QStringLiteral("log4cplus.rootLogger=ERROR, F\n"
                                               "log4cplus.appender.F=log4cplus::FileAppender\n"
                                               "log4cplus.appender.F.File=%1\n"
                                               "log4cplus.appender.F.layout=log4cplus::PatternLayout\n"
                                               "log4cplus.appender.F.layout.ConversionPattern=%m%n\n")
                                    .arg(logFile).toUtf8());
    ASSERT_TRUE(vlog::configure(t.path("log.cfg").toStdString()));
    VLOG_ERROR("EditWnd/VantrelDoc", "OnOpenDocument failed .");
    const QString text = QString::fromUtf8(readAll(logFile));
    // An entry is the message, then the logger name in brackets, followed by the calling
    // function's signature, which here is the test body.
    EXPECT_TRUE(text.startsWith("OnOpenDocument failed . [EditWnd/VantrelDoc:")) << text.toStdString();
    EXPECT_TRUE(text.contains("TestBody()")) << "function signature missing: " << text.toStdString();
}

// A folder of new files (a sample series) shows under its name only when
// complete, never over a folder that is there, and one left by a killed
// run goes with the next new file in its folder; one a living run holds
// stays.
TEST(NewFolder, BuiltUnderATemporaryNameAndRenamedIntoPlace)
{
    TempFolder t;
    const QString series = t.path(QStringLiteral("Line1"));
    // The temporary folders start with a dot, so QDir::Hidden is needed for them to be listed.
    const auto hidden = [&] {
        return QDir(t.root()).entryList(QStringList{QStringLiteral(".*vantrel-tmp")}, QDir::Dirs | QDir::Hidden);
    };
    {
        // Destroyed without commit, the folder and the half-written file in it are removed, and
        // the final name never appears.
        NewFolder unfinished;
        ASSERT_TRUE(unfinished.create(series)) << unfinished.error().toStdString();
        writeAll(unfinished.tempPath() + QStringLiteral("/Line1_1.db"), "half");
        EXPECT_EQ(hidden().size(), 1);
        EXPECT_FALSE(QFileInfo::exists(series));
    }
    EXPECT_TRUE(hidden().isEmpty()) << "dropped with what it held";

    NewFolder built;
    ASSERT_TRUE(built.create(series));
    writeAll(built.tempPath() + QStringLiteral("/Line1_1.db"), "whole");
    ASSERT_TRUE(built.commit(series)) << built.error().toStdString();
    EXPECT_EQ(readAll(series + QStringLiteral("/Line1_1.db")), "whole");
    EXPECT_TRUE(hidden().isEmpty());

    NewFolder again;
    ASSERT_TRUE(again.create(series));
    // Commit refuses with EEXIST when the final folder already exists, leaving the existing
    // folder's content as it was.
    EXPECT_FALSE(again.commit(series));
    EXPECT_EQ(again.errorNumber(), EEXIST);
    EXPECT_EQ(readAll(series + QStringLiteral("/Line1_1.db")), "whole");

    // A killed run's folder: nobody holds it.
    const QString stale = t.path(QStringLiteral(".Line2.0badf00d.vantrel-tmp"));
    ASSERT_TRUE(QDir().mkpath(stale));
    writeAll(stale + QStringLiteral("/Line2_1.db"), "left");
    // Creating a new file in the same folder removes a temporary folder that no living object
    // holds, while the one still held by `again` stays.
    NewFile next;
    ASSERT_TRUE(next.create(t.path(QStringLiteral("next.db"))));
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo(again.tempPath()).isDir()) << "a living run's folder stays";
}
