#pragma once
#include "alarms/RecordClock.h"
#include "store/RecordPage.h"

#include <QString>
#include <QStringList>
#include <cstdio>

// Shared pieces of the vantrel-cli commands: exit codes, the one-line
// error report, opening a data-record file and option parsing.
class CDataOperator;

namespace cli {

enum Exit { Ok = 0, Failed = 1, Usage = 2 };

// One line on stderr naming the file and what is wrong with it.
int fail(const QString& file, const QString& cause);
int usage(const QString& message);
void out(const QString& line);
// Flushes standard output. False (with the failure reported on stderr)
// when it could not be written - a full disk, a closed pipe - so a command
// whose result is a printed path does not claim success for a path nobody
// received. `newFile`, when given, is removed then: a file whose name is
// lost is of no use and would look like the work of a later run.
bool finishOutput(const QString& newFile = QString());

// Opens a data-record file into the store for reading only (nothing is
// written to it, a -wal beside it stays as it is) and reads page 1. Ok, or
// Failed after one line saying why: no such file, a folder, locked by
// another program, damaged, not a data-record file, no records.
int openForReading(CDataOperator& store, const QString& path, int rowsPerPage, DataFileKind* kind);
// The store's last SQLite failure in words ("the file is damaged"), or
// its message when it is none a user can act on.
QString storeProblem(const CDataOperator& store);

// Takes "--name VALUE" out of args; false when the option is there without
// a value. *value is untouched when the option is absent.
bool takeOption(QStringList& args, const QString& name, QString* value, bool* present = nullptr);
bool takeFlag(QStringList& args, const QString& name);
// A time as the commands take it: "YYYY-MM-DD HH:MM:SS", a real date.
bool isRecordTime(const QString& text);
// Takes "--from T" and "--to T" out of args into a range of the record
// clock. False, with `problem` saying why, when a value is missing or no
// time, or --from lies after --to.
bool takeTimeRange(QStringList& args, ClockRange* range, QString* problem);
// The report formats of the summaries: text for people, csv and json for
// programs. Takes "--format F" out of args; false for an unknown format.
enum class ReportFormat { Text, Csv, Json };
bool takeReportFormat(QStringList& args, ReportFormat* format);
// A number as programs read it back: the shortest text that gives the
// same double.
QString numberText(double value);
// A CSV field as CSV readers take it: quoted only when it holds a
// separator, a quote or a line break; a line of such fields.
QString csvField(const QString& text);
QString csvLine(const QStringList& fields);
// A whole positive number within [low, high].
bool parseInt(const QString& text, int low, int high, int* value);

// While one lives, Ctrl+C, SIGTERM (kill, timeout) and SIGHUP no longer
// kill the process but set a flag that the command's progress callback
// turns into a cancel, so a half-written output goes away and an old file
// stays as it was. The previous handlers come back when the guard goes.
class InterruptGuard
{
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
    static bool interrupted();

private:
    void (*previous[3])(int);
};

// A progress line on stderr, only when stderr is a terminal.
//
// Tests of interrupted work set VANTREL_TEST_STOP_AT_PROGRESS=N: the N-th
// report then writes "stopped at progress N" on stderr and waits, with the
// output half-built, for the test to kill the process (or to interrupt it,
// which cancels as Ctrl+C does).
class Progress
{
public:
    explicit Progress(QString label);
    ~Progress();
    void update(qint64 done, qint64 total = 0);

private:
    QString label;
    bool enabled;
    bool shown = false;
    int reports = 0;
    int stopAt = 0;
};

} // namespace cli
