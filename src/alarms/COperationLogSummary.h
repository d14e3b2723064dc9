#pragma once
#include "alarms/PassConnection.h"
#include "alarms/RecordClock.h"
#include "util/Result.h"

#include <QString>

#include <array>
#include <functional>
#include <vector>

// An operation log as the summary reads it: the shown table, its time in
// column 1 (the store's rule), the user and the operation in the columns
// named UserName and Operation, or else in columns 2 and 3.
using OperationLogSource = PassSource;

struct OperationLogCount {
    QString name;
    qint64 actions = 0;
};

struct UserOperationCount {
    QString user;
    QString operation;
    qint64 actions = 0;
};

// Who did what, and at what hour of the day, in an operation log. Lists
// are ordered by actions, more first, ties by name.
struct OperationLogFigures {
    qint64 total = 0;
    qint64 firstTime = 0; // seconds of the record clock
    qint64 lastTime = 0;
    QString userColumn;
    QString operationColumn;
    std::vector<OperationLogCount> users;
    std::vector<OperationLogCount> operations;
    std::vector<UserOperationCount> userOperations;
    // Actions per hour of the local day, 0 to 23.
    std::array<qint64, 24> perHour{};
    qint64 outsideRange = 0;
    // Actions left out for an empty or damaged time cell.
    qint64 timeEmpty = 0;
    qint64 timeDamaged = 0;
};

// Computes OperationLogFigures in one pass on a read-only connection of its
// own, in chunks of rowids; it keeps a count per user, per operation and
// per pair of them, never the records.
class COperationLogSummary
{
public:
    explicit COperationLogSummary(OperationLogSource source, ClockRange range = {});

    // Ok; Cancelled; NoRecords when no action has a readable time;
    // NoneInRange; BadInput when the table has no user and operation
    // columns; Locked, NotADatabase or CannotRead. `progress` as for
    // CAlarmAnalysis::run.
    Result run(const std::function<bool(qint64)>& progress = {});
    void cancel() { connection.cancel(); }
    const OperationLogFigures& figures() const { return result; }

private:
    OperationLogSource source;
    ClockRange range;
    PassConnection connection;
    OperationLogFigures result;
};
