#include "analysis/CAnalysisRun.h"

#include "alarms/CAlarmAnalysis.h"

#include <QElapsedTimer>
#include <QThread>

#include <sys/resource.h>

namespace {

// The view shows the progress; more than a few reports a second would only
// cost the window time.
constexpr qint64 progressEveryMs = 100;
// Niced, so that where the pass and the window want the same core the
// window goes first.
constexpr int workerNice = 5;

} // namespace

CAnalysisRun::CAnalysisRun(QObject* parent) : QObject(parent)
{
}

CAnalysisRun::~CAnalysisRun()
{
    // No signal from here: whoever listens is going too.
    stopWorker();
}

void CAnalysisRun::start(const PassSource& source, Kind kind)
{
    stopWorker();
    currentKind = kind;
    currentState = State::Running;
    read = 0;
    expected = source.expectedRecords;
    outcome = Result::success();
    alarms = AlarmFigures();
    log = OperationLogFigures();
    const int run = ++generation;
    if (kind == Kind::Alarms)
        alarmPass = std::make_unique<CAlarmAnalysis>(source);
    else
        logPass = std::make_unique<COperationLogSummary>(source);
    CAlarmAnalysis* alarmJob = alarmPass.get();
    COperationLogSummary* logJob = logPass.get();
    worker = QThread::create([this, run, alarmJob, logJob] {
        setpriority(PRIO_PROCESS, 0, workerNice);
        QElapsedTimer clock;
        clock.start();
        qint64 reported = -progressEveryMs;
        const auto progress = [&](qint64 done) {
            if (clock.elapsed() - reported >= progressEveryMs) {
                reported = clock.elapsed();
                QMetaObject::invokeMethod(this, [this, run, done] { onProgress(run, done); }, Qt::QueuedConnection);
            }
            return true; // stop() cancels through the pass itself
        };
        // The figures move into this object here, on the worker, before the
        // queued end: the window reads them only after onFinished, and
        // stop() waits for the thread before it touches them.
        if (alarmJob) {
            outcome = alarmJob->run(progress);
            if (outcome.ok())
                alarms = alarmJob->takeFigures();
        } else {
            outcome = logJob->run(progress);
            if (outcome.ok())
                log = logJob->figures();
        }
        QMetaObject::invokeMethod(this, [this, run] { onFinished(run); }, Qt::QueuedConnection);
    });
    worker->start();
    emit progressed();
}

void CAnalysisRun::stop()
{
    stopWorker();
    currentState = State::Idle;
}

void CAnalysisRun::stopWorker()
{
    ++generation; // calls still queued from the worker are for a run gone
    if (alarmPass)
        alarmPass->cancel();
    if (logPass)
        logPass->cancel();
    if (worker) {
        worker->wait();
        delete worker;
        worker = nullptr;
    }
    alarmPass.reset();
    logPass.reset();
}

void CAnalysisRun::onProgress(int run, qint64 done)
{
    if (run != generation)
        return;
    read = done;
    emit progressed();
}

void CAnalysisRun::onFinished(int run)
{
    if (run != generation)
        return;
    worker->wait();
    delete worker;
    worker = nullptr;
    alarmPass.reset();
    logPass.reset();
    currentState = outcome.ok() ? State::Done : State::Failed;
    emit finished();
}
