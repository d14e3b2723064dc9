/*
 * Exercises CsvReader, a chunked CSV reader over a std::istream or a file it opens itself, whose
 * parse errors carry libcsv's texts. Most tests read whole inputs record by record and check the
 * rows and the final errorText. The parse cases run at several buffer sizes so that every split of
 * a record, quote, CR LF pair or byte-order mark gets crossed. Other tests cover jumping to a
 * record number and back, the sticky failed state that only Close clears, misuse texts, reopening
 * a file, stream-state texts and a custom delimiter.
 */
#include "csv/CsvReader.h"

#include <gtest/gtest.h>

#include <csv.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using Rows = std::vector<CsvReader::Row>;
// Reading past the last record counts as a failure. The text spells out the stream's eof and fail
// bits as StreamStateText words them.
const std::string endOfInput = "istream: EOF on input operation, Logical error on i/o operation";

struct ReadAll {
    Rows rows;
    std::string errorText;
};

// ReadRecord(0) takes the next record until it returns false. A normal end also sets failed, so
// the failed check holds for clean and broken inputs alike, and errorText tells them apart.
ReadAll readAll(const std::string& bytes, std::uint32_t options, std::int64_t bufferSize = 4096)
{
    std::istringstream in(bytes);
    CsvReader reader;
    EXPECT_TRUE(reader.SetBufferSize(bufferSize));
    EXPECT_TRUE(reader.Associate(&in, options));
    ReadAll result;
    // The reader reuses row for the next record, so it is copied before the next call.
    while (reader.ReadRecord(0))
        result.rows.push_back(reader.row);
    result.errorText = reader.errorText;
    EXPECT_TRUE(reader.failed);
    return result;
}

// The text a Strict reader reports on a parse error is libcsv's message for CSV_EPARSE after a
// "libcsv: " prefix.
std::string parseErrorText()
{
    return std::string("libcsv: ") + csv_strerror(CSV_EPARSE);
}

struct ParseCase {
    const char* name;
    std::string input;
    std::uint32_t options;
    Rows expected;
    // Defaults to the end-of-input text, so only cases that stop on an error name another one.
    std::string endText = endOfInput;
};

class CsvReaderParse : public ::testing::TestWithParam<ParseCase> {};

// Each case runs with chunk sizes from one byte up, so records, quotes, the
// byte-order mark and CR LF pairs are split across chunks at every position.
TEST_P(CsvReaderParse, GivesTheRecordsAtEveryChunkSize)
{
    const ParseCase& c = GetParam();
    // Chunks of 1, 2, 3, 5 and 7 bytes place boundaries at every offset of these short inputs,
    // while 4096 reads each one in a single chunk.
    for (std::int64_t bufferSize : {1, 2, 3, 5, 7, 4096}) {
        SCOPED_TRACE("buffer size " + std::to_string(bufferSize));
        const ReadAll result = readAll(c.input, c.options, bufferSize);
        EXPECT_EQ(result.rows, c.expected);
        EXPECT_EQ(result.errorText, c.endText);
    }
}

// The UTF-8 byte-order mark; with NoBomCheck it stays part of the first field.
const std::string bom = "\xEF\xBB\xBF";

// Blank lines, a lone CR LF included, are dropped unless EveryNewline asks for an empty row per
// line. Outside Strict an unclosed quote at the end becomes a field. Strict stops there with the
// parse error, keeping the records read before it. RejectNul stops at record 3, field 2, after the
// two earlier rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvReaderParse,
    ::testing::Values(
        ParseCase{"Empty", "", 0, {}},
        ParseCase{"OnlyByteOrderMark", bom, 0, {}},
        ParseCase{"LineFeeds", "a,b\nc,d\n", 0, {{"a", "b"}, {"c", "d"}}},
        ParseCase{"LastRecordWithoutLineEnd", "a,b\nc,d", 0, {{"a", "b"}, {"c", "d"}}},
        ParseCase{"CarriageReturns", "a\rb\r", 0, {{"a"}, {"b"}}},
        ParseCase{"CrLf", "a\r\nb\r\n", 0, {{"a"}, {"b"}}},
        ParseCase{"BlankLinesSkipped", "a\n\n\r\n\nb\n", 0, {{"a"}, {"b"}}},
        ParseCase{"EveryNewlineKeepsEmptyLines", "a\n\nb\r\n\r\nc", CsvReader::EveryNewline,
                  {{"a"}, {}, {"b"}, {}, {"c"}}},
        ParseCase{"QuotesSpacesAndDelimiters", "a, \"b,c\" ,\"d\"\"e\"\n", 0, {{"a", "b,c", "d\"e"}}},
        ParseCase{"QuotedLineBreak", "\"x\r\ny\",z\n", 0, {{"x\r\ny", "z"}}},
        ParseCase{"TrailingEmptyField", "a,b,\n", 0, {{"a", "b", ""}}},
        ParseCase{"ByteOrderMarkSkipped", bom + "a,b\n", 0, {{"a", "b"}}},
        ParseCase{"ByteOrderMarkKept", bom + "a,b\n", CsvReader::NoBomCheck, {{bom + "a", "b"}}},
        ParseCase{"NulKeptWithoutRejectNul", std::string("a,b\0c\n", 6), 0, {{"a", std::string("b\0c", 3)}}},
        ParseCase{"UnclosedQuoteAtEndIsAField", "a,\"bc", 0, {{"a", "bc"}}},
        ParseCase{"StrictUnclosedQuote", "a\n\"bc", CsvReader::Strict, {{"a"}}, parseErrorText()},
        ParseCase{"StrictStrayQuote", "x\na\"b\n", CsvReader::Strict, {{"x"}}, parseErrorText()},
        // Rows are used again for later records: no field of a wider or
        // longer record may stay behind in a narrower one.
        ParseCase{"RecordsOfChangingWidthAndLength", "a,b,c\nd\ne,f\ng," + std::string(5000, 'x') + "\nh\n,\ni,j,k\n", 0,
                  {{"a", "b", "c"}, {"d"}, {"e", "f"}, {"g", std::string(5000, 'x')}, {"h"}, {"", ""}, {"i", "j", "k"}}},
        ParseCase{"RejectNul", std::string("a,b\nc,d\ne,f\0g\nh\n", 17), CsvReader::RejectNul,
                  {{"a", "b"}, {"c", "d"}},
                  "Record #3 Field #2 is invalid due to NULL byte in field."}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// Records r1,x to r10,x, one per line, so each first field names its record number.
std::string tenRecords()
{
    std::string text;
    for (int i = 1; i <= 10; ++i)
        text += "r" + std::to_string(i) + ",x\n";
    return text;
}

// Every line is at least 5 bytes ("r1,x\n"), so a 4-byte buffer makes every jump cross chunk
// boundaries; 4096 holds the whole input.
TEST(CsvReader, ReadsForwardJumpsAndGoesBack)
{
    for (std::int64_t bufferSize : {4, 4096}) {
        SCOPED_TRACE("buffer size " + std::to_string(bufferSize));
        std::istringstream in(bom + tenRecords());
        CsvReader reader;
        ASSERT_TRUE(reader.SetBufferSize(bufferSize));
        ASSERT_TRUE(reader.Associate(&in, 0));
        EXPECT_TRUE(reader.bomFound);
        // A positive argument goes to that record counted from 1. Asking again for the current
        // record returns it without moving, and a lower number goes back.
        ASSERT_TRUE(reader.ReadRecord(3));
        EXPECT_EQ(reader.row.front(), "r3");
        ASSERT_TRUE(reader.ReadRecord(7));
        EXPECT_EQ(reader.row.front(), "r7");
        EXPECT_EQ(reader.recordNumber, 7u);
        ASSERT_TRUE(reader.ReadRecord(7));
        EXPECT_EQ(reader.row.front(), "r7");
        // Going back parses again from after the byte-order mark.
        ASSERT_TRUE(reader.ReadRecord(1));
        EXPECT_EQ(reader.row.front(), "r1");
        ASSERT_TRUE(reader.ReadRecord(2));
        EXPECT_EQ(reader.row.front(), "r2");
        ASSERT_TRUE(reader.ReadRecord(10));
        EXPECT_EQ(reader.row.front(), "r10");
        // Reading on after record 10 reaches end of input, which sets failed and leaves
        // totalRecords at the 10 records seen.
        EXPECT_FALSE(reader.ReadRecord(0));
        EXPECT_TRUE(reader.failed);
        EXPECT_EQ(reader.totalRecords, 10u);
        // Sticky: even a record that exists is refused until Close.
        EXPECT_FALSE(reader.ReadRecord(1));
        // Close clears failed, errorText and recordNumber, so the reader can take a stream again.
        EXPECT_TRUE(reader.Close());
        EXPECT_FALSE(reader.failed);
        EXPECT_TRUE(reader.errorText.empty());
        EXPECT_EQ(reader.recordNumber, 0u);
    }
}

TEST(CsvReader, JumpBeyondTheLastRecordFails)
{
    std::istringstream in(tenRecords());
    // The constructor taking a stream and options associates it at once.
    CsvReader reader(&in, 0);
    EXPECT_FALSE(reader.ReadRecord(11));
    EXPECT_TRUE(reader.failed);
    EXPECT_EQ(reader.errorText, endOfInput);
}

TEST(CsvReader, KeepsAVeryLongField)
{
    const std::string longField(1 << 20, 'x');
    // A 1048576-byte quoted field at the default 4096-byte buffer must come back whole, and the
    // record after it must start cleanly.
    const ReadAll result = readAll("a,\"" + longField + "\",b\nc\n", 0);
    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_EQ(result.rows[0][1], longField);
    EXPECT_EQ(result.rows[1], CsvReader::Row{"c"});
}

TEST(CsvReader, MisuseGivesItsText)
{
    struct Case {
        const char* name;
        std::function<bool(CsvReader&, std::istream&)> call;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"null stream", [](CsvReader& r, std::istream&) { return r.Associate(nullptr, 0); },
         "The stream parameter is NULL."},
        {"second stream",
         [](CsvReader& r, std::istream& in) { return r.Associate(&in, 0) && r.Associate(&in, 0); },
         "A stream is already associated. Call Close() to dissociate."},
        {"open with a stream",
         [](CsvReader& r, std::istream& in) { return r.Associate(&in, 0) && r.Open("x.csv", 0); },
         "A stream is already associated. Call Close() to dissociate."},
        {"text mode on a stream",
         [](CsvReader& r, std::istream& in) { return r.Associate(&in, CsvReader::TextMode); },
         "Text mode is only valid for files opened by this class."},
        {"read without stream", [](CsvReader& r, std::istream&) { return r.ReadRecord(0); },
         "A stream is not associated with the object."},
        {"missing file", [](CsvReader& r, std::istream&) { return r.Open("/nonexistent/x.csv", 0); },
         "Failed opening /nonexistent/x.csv"},
        {"zero buffer", [](CsvReader& r, std::istream&) { return r.SetBufferSize(0); },
         "buffer allocation failed. size of bytes is <= 0."},
        {"stream not good",
         [](CsvReader& r, std::istream& in) {
             // The stream is put in a failed state before Associate, so the refusal's text comes
             // from its state bits.
             in.setstate(std::ios::badbit);
             return r.Associate(&in, 0);
         },
         "istream: Read/write error on i/o operation"},
    };
    // A fresh reader and stream per case keeps one case's sticky failure out of the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in("a\n");
        CsvReader reader;
        EXPECT_FALSE(c.call(reader, in));
        EXPECT_TRUE(reader.failed);
        EXPECT_EQ(reader.errorText, c.text);
    }
}

TEST(CsvReader, OpensItsOwnFileAndReopensAfterClose)
{
    // Written in binary so the CR bytes stay as given, and removed at the end of the test.
    const auto path = std::filesystem::temp_directory_path() / "vantrel_reader_own_file.csv";
    {
        std::ofstream out(path, std::ios::binary);
        out << "h1,h2\r\n1,2\r\n";
    }
    // The constructor taking a path opens the file itself and reports any failure through failed
    // and errorText.
    CsvReader reader(path.string(), 0);
    ASSERT_FALSE(reader.failed) << reader.errorText;
    // Record 2 skips the header and gives the first data row.
    ASSERT_TRUE(reader.ReadRecord(2));
    EXPECT_EQ(reader.row, (CsvReader::Row{"1", "2"}));
    EXPECT_FALSE(reader.Open(path.string(), 0)); // sticky after the misuse
    EXPECT_EQ(reader.errorText, "A file is already open. Call Close() to close the file.");
    EXPECT_TRUE(reader.Close());
    // After Close the same reader opens the file again and starts over from the header.
    ASSERT_TRUE(reader.Open(path.string(), 0));
    ASSERT_TRUE(reader.ReadRecord(0));
    EXPECT_EQ(reader.row, (CsvReader::Row{"h1", "h2"}));
    reader.Close();
    std::filesystem::remove(path);
}

TEST(CsvReader, StreamStateTexts)
{
    // One phrase per set bit, in eof, fail, bad order, joined by commas. No bits gives "No
    // errors", and a bit outside those three gives "Unknown error".
    EXPECT_EQ(CsvReader::StreamStateText(std::ios::goodbit), "No errors");
    EXPECT_EQ(CsvReader::StreamStateText(std::ios::eofbit | std::ios::failbit | std::ios::badbit),
              "EOF on input operation, Logical error on i/o operation, Read/write error on i/o operation");
    EXPECT_EQ(CsvReader::StreamStateText(std::ios::iostate(0x100)), "Unknown error");
}

TEST(CsvReader, OtherDelimiter)
{
    std::istringstream in("a;b,c\n");
    CsvReader reader;
    // Set before Associate; with ';' as the delimiter the comma is plain text and stays inside the
    // second field.
    reader.SetDelimiter(';');
    ASSERT_TRUE(reader.Associate(&in, 0));
    ASSERT_TRUE(reader.ReadRecord(0));
    EXPECT_EQ(reader.row, (CsvReader::Row{"a", "b,c"}));
}

} // namespace
