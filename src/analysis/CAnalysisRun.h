#pragma once
#include "alarms/AlarmFigures.h"
#include "alarms/COperationLogSummary.h"
#include "alarms/PassConnection.h"
#include "util/Result.h"

#include <QObject>

#include <memory>

class CAlarmAnalysis;
class QThread;

// One analysis of a whole file in a worker thread: the alarm analysis of
// an alarm file or the summary of an operation log. The worker reads on a
// read-only connection of its own and touches nothing of the document or
// the window; it reports progress and its end by queued calls, so what
// this object holds changes only on the window's thread. A generation
// token drops the calls of a run that was stopped or started over, and
// stop() (also from the destructor, when the view or its file closes)
// interrupts the pass and waits for the thread, which takes a moment.
class CAnalysisRun : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Alarms, OperationLog };
    enum class State { Idle, Running, Done, Failed };

    explicit CAnalysisRun(QObject* parent = nullptr);
    ~CAnalysisRun() override;

    // Stops a run and starts one over `source`.
    void start(const PassSource& source, Kind kind);
    // Interrupts a run and waits for its thread; State::Idle.
    void stop();

    State state() const { return currentState; }
    Kind kind() const { return currentKind; }
    qint64 recordsRead() const { return read; }
    qint64 recordsExpected() const { return expected; }
    // How the last run ended (after finished()).
    const Result& result() const { return outcome; }
    // The figures of a finished run of its kind.
    const AlarmFigures& alarmFigures() const { return alarms; }
    const OperationLogFigures& logFigures() const { return log; }

signals:
    void progressed();
    // The run ended: Done, or Failed with result() saying why.
    void finished();

private:
    void onProgress(int generation, qint64 done);
    void onFinished(int generation);
    void stopWorker();

    std::unique_ptr<CAlarmAnalysis> alarmPass;
    std::unique_ptr<COperationLogSummary> logPass;
    QThread* worker = nullptr;
    int generation = 0;
    Kind currentKind = Kind::Alarms;
    State currentState = State::Idle;
    qint64 read = 0;
    qint64 expected = 0;
    // Written by the worker before it reports its end, read after.
    Result outcome;
    AlarmFigures alarms;
    OperationLogFigures log;
};
