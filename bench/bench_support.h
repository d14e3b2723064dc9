#pragma once
// Shared pieces of the benchmarks: generated files kept between runs under
// $VANTREL_BENCH_DIR (default /tmp/vantrel-bench) and timing the sqlite3
// shell on the same data in the same run.
#include "store/SampleGenerator.h"

#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>

QString benchDir();
// Path of a generated sample file with `rows` records; generated on first
// use. `gaps` deletes every seventh record, so rowids are not contiguous.
// `valueColumns` REAL columns follow the time, holding `values`.
QString benchSampleFile(int rows, bool gaps = false, int valueColumns = 4,
                        SampleOptions::Values values = SampleOptions::Values::Decimal);
// "decimal", "float32" or "full".
const char* valuesName(SampleOptions::Values values);
// Median wall time in seconds of `runs` runs of the shell command.
double medianShellSeconds(const QString& command, int runs = 5);
double medianSeconds(const std::function<void()>& work, int runs = 5);
// Median wall times in seconds of `a` and `b`, run in turn `runs` times
// each: a machine whose load drifts slows both alike, so their ratio holds
// where two medians taken one after the other would not.
std::pair<double, double> medianSecondsInTurn(const std::function<void()>& a, const std::function<void()>& b,
                                              int runs);

// Resident and peak resident size of the process in MB (VmRSS, VmHWM).
struct Memory {
    double resident = 0;
    double peak = 0;
};
Memory memory();
// Sets the peak to the current size, so the next peak read belongs to what
// runs in between.
void resetPeakMemory();

class CDataOperator;
// The store's own open of the file at `rowsPerPage`; ends the program when
// the file does not open.
void openStore(CDataOperator& store, const QString& file, int rowsPerPage);
QString shellQuote(const QString& s);

// One run of a program as a process of its own, as a user starts it.
struct ProcessRun {
    double seconds = 0;    // wall time from start to exit
    double cpuSeconds = 0; // user and system time: steadier than wall time on a loaded machine
    double peakMB = 0;  // its peak resident size
};
// Runs `argv` (no shell), standard output into `outputFile` when given, and
// ends the program when it fails.
ProcessRun runProcess(const std::vector<std::string>& argv, const std::string& outputFile = {});
// vantrel-cli of the same build: $VANTREL_CLI, or beside the bench folder.
std::string cliPath();
// The middle value (0 for none).
double median(std::vector<double> values);
