#pragma once
#include "store/CTrendScan.h"

#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

// A run of consecutive records (rowid order, the order of the pages) whose
// value lies beyond a limit on the same side.
struct Excursion {
    enum Side { Above, Below };
    Side side = Above;
    qint64 firstRowid = 0;
    qint64 lastRowid = 0;
    QString start;        // times as the grid shows them
    QString end;
    // end - start on the wall clock the times are read on, in milliseconds;
    // nothing when a time is no record time.
    std::optional<qint64> milliseconds;
    double extreme = 0;   // the value furthest beyond the limit, first of equals
    QString extremeText;  // that cell as SQLite writes it
    qint64 records = 0;

    static const char* sideName(Side side) { return side == Above ? "above" : "below"; }
    // The duration as the CSV writes it: seconds with at most three
    // decimals ("12", "0.5"); empty when it is not known.
    QString secondsText() const;
};

// What to look for.
struct ExcursionLimits {
    QString column;               // a value column of the source
    std::optional<double> above;  // value > above
    std::optional<double> below;  // value < below
    qint64 minMilliseconds = 0;   // runs shorter than this are left out
    // Records outside [from, to] (wall-clock milliseconds of record time
    // text, see wallMilliseconds) end a run and start none.
    std::optional<qint64> from;
    std::optional<qint64> to;
};

// Finds every excursion of one value column over a whole sample file, on a
// read-only connection of its own (a worker thread runs it beside the
// window).
//
// A cell is a number as the curves draw it (INTEGER and REAL as they are,
// text as the number it begins with), except that NULL and the empty text
// are no value: they end a run and start none, as a gap in the logging
// does.
//
// SQLite picks the candidate records with the same comparison the shell's
// "WHERE V > X OR V < Y" makes, so records well within the limits never
// reach this code; the candidates are checked again in the curves' reading,
// and whether two of them are consecutive is one seek for a record between
// them. With the overview's buckets given, only the stretches whose lowest
// or highest value can cross a limit are read at all: a file of rare
// excursions costs a few seeks and the stretches around them.
class CExcursionSearch
{
public:
    enum Result { Found = 0, Cancelled = -1, SearchError = -2, NoSuchColumn = -3 };

    CExcursionSearch(TrendSource source, ExcursionLimits limits);
    CExcursionSearch(const CExcursionSearch&) = delete;
    CExcursionSearch& operator=(const CExcursionSearch&) = delete;

    // `buckets`, when given, must describe the file as it is now (the
    // overview keeps them so across the window's edits); records appended
    // since lie in the last bucket's range, which is always read.
    // `progress` gets the share done, from 0 to 1.
    Result run(const CTrendBuckets* buckets = nullptr, const std::function<void(double)>& progress = {});
    // From any thread: the running search stops within a moment.
    void cancel();

    const std::vector<Excursion>& excursions() const { return found; }
    std::vector<Excursion> takeExcursions() { return std::move(found); }
    const QString& errorText() const { return error; }
    // Records SQLite handed over as candidates (for the benchmark's
    // account of what was read).
    qint64 candidates() const { return candidateCount; }

    // Record time text ("YYYY-MM-DD hh:mm:ss[.mmm]") as milliseconds of its
    // wall clock from 1970-01-01 00:00:00; nothing for any other text.
    // Differences on this clock are what the user reads off the grid.
    static std::optional<qint64> wallMilliseconds(QStringView text);

private:
    struct Range {
        qint64 first;
        qint64 last;
        double weight; // its share of the work
    };
    std::vector<Range> plan(sqlite3* db, const CTrendBuckets* buckets);

    TrendSource source;
    ExcursionLimits limits;
    std::vector<Excursion> found;
    QString error;
    qint64 candidateCount = 0;
    std::atomic<bool> stopRequested{false};
    std::mutex connectionMutex;
    sqlite3* connection = nullptr;
};

// The CSV the command line prints and the window saves: the header
// "side,start,end,seconds,extreme,records" and one line per excursion.
QString excursionCsvHeader();
QString excursionCsvLine(const Excursion& excursion);
