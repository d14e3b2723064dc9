#pragma once
// Alarm files written alarm by alarm, so a test knows every figure by
// construction, and the analysis run on them as the command line runs it.
#include "alarms/CAlarmAnalysis.h"

#include <QString>

#include <optional>
#include <vector>

struct FixtureAlarm {
    // Record time text ("YYYY-MM-DD hh:mm:ss", ".mmm" allowed), written as
    // milliseconds in a millisecond file; anything else is written as it
    // stands (a damaged cell). nullptr writes NULL.
    const char* raise;
    const char* id;
    const char* recover = nullptr; // nullptr: never recovered
    const char* acknowledge = nullptr; // nullptr: no side-table row
};

// The generator's alarm tables (with its eight alarm texts), holding these
// alarms with keys 1, 2, ... in this order.
void writeAlarmFile(const QString& path, const std::vector<FixtureAlarm>& alarms, bool milliseconds = false);

// Opens the file as the command line does and analyses it.
Result analyseAlarms(const QString& path, AlarmFigures& figures, const ClockRange& range = {},
                     const std::function<bool(qint64)>& progress = {});
// The same where the analysis must succeed.
AlarmFigures alarmFigures(const QString& path, const ClockRange& range = {});

// Seconds of the record clock of a time text.
qint64 clockSeconds(const char* text);
