#include "document/CTrendOverview.h"

#include "store/CDataOperator.h"
#include "util/Log.h"

#include <QElapsedTimer>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

constexpr char unit[] = "EditWnd/VantrelDoc";
// The strip shows the scan's progress; more than a few reports a second
// would only cost the window time.
constexpr qint64 progressEveryMs = 100;
constexpr int workerNice = 5;

// "2026-01-01 08:00:00.250" to the second it begins or, with `roundUp`,
// the second it ends in.
QDateTime wholeSecond(const QString& timeText, bool roundUp)
{
    QDateTime time = QDateTime::fromString(timeText.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString fraction = timeText.mid(20);
    if (roundUp && time.isValid() && !fraction.isEmpty() && fraction.toInt() > 0)
        time = time.addSecs(1);
    return time;
}

} // namespace

CTrendOverview::CTrendOverview(QObject* parent) : QObject(parent)
{
}

CTrendOverview::~CTrendOverview()
{
    // No signal from here: the document that listens is going too.
    stopWorker();
}

void CTrendOverview::start(const CDataOperator& dataStore, int wantedBuckets)
{
    stopWorker();
    store = &dataStore;
    trendSource = TrendSource::of(dataStore);
    found = CTrendBuckets();
    restoredFromKept = false;
    clearSelection();
    waiting.clear();
    read = 0;
    expected = dataStore.recordCount;
    if (!trendSource.usable()) {
        currentState = State::Off;
        emit changed();
        return;
    }
    currentState = State::Scanning;
    wanted = wantedBuckets;
    keptForgotten = false;
    scan = std::make_unique<CTrendScan>(trendSource);
    kept = std::make_unique<CKeptPass>(trendSource, wantedBuckets);
    CTrendScan* job = scan.get();
    CKeptPass* keptPass = kept.get();
    const QStringList columns = trendSource.valueColumns;
    const int run = ++generation;
    const qint64 records = expected;
    worker = QThread::create([this, job, keptPass, columns, run, records, wantedBuckets] {
        // Niced, so that where the scan and the window want the same core
        // the window goes first (Qt's thread priorities change nothing for
        // Linux's normal scheduling; the nice value is the thread's own).
        setpriority(PRIO_PROCESS, 0, workerNice);
        QElapsedTimer clock;
        clock.start();
        qint64 reported = -progressEveryMs;
        const auto progress = [&](qint64 done) {
            if (clock.elapsed() - reported < progressEveryMs)
                return;
            reported = clock.elapsed();
            QMetaObject::invokeMethod(this, [this, run, done] { onProgress(run, done); }, Qt::QueuedConnection);
        };
        // What an earlier run learned of the file, when it still holds:
        // the overview shows at once (a file that grew has only its new
        // records read).
        if (keptPass->restore(columns, progress) != CKeptPass::Restored::None) {
            QMetaObject::invokeMethod(
                this, [this, run] { onFinished(run, CTrendScan::Scanned, true); }, Qt::QueuedConnection);
            return;
        }
        const std::optional<FileIdentity> before = keptPass->identityNow();
        const CTrendScan::Result result = job->run(wantedBuckets, records, progress);
        if (result == CTrendScan::Scanned)
            keptPass->keep(*job, before);
        QMetaObject::invokeMethod(
            this, [this, run, result] { onFinished(run, result, false); }, Qt::QueuedConnection);
    });
    worker->start();
    emit changed();
}

void CTrendOverview::stop()
{
    stopWorker();
    found = CTrendBuckets();
    restoredFromKept = false;
    waiting.clear();
    selectionStart = selectionEnd = 0;
    currentState = State::Off;
    emit changed();
}

void CTrendOverview::stopWorker()
{
    ++generation; // calls still queued from the worker are for a scan gone
    if (kept)
        kept->cancel();
    if (scan)
        scan->cancel();
    if (worker) {
        worker->wait();
        delete worker;
        worker = nullptr;
    }
    scan.reset();
    kept.reset();
}

void CTrendOverview::onProgress(int run, qint64 done)
{
    if (run != generation)
        return;
    read = done;
    emit changed();
}

void CTrendOverview::onFinished(int run, int result, bool restored)
{
    if (run != generation)
        return;
    worker->wait();
    delete worker;
    worker = nullptr;
    if (result == CTrendScan::Scanned) {
        found = restored ? kept->takeBuckets() : scan->takeBuckets();
        restoredFromKept = restored;
        if (found.columns() != trendSource.valueColumns)
            found = found.withColumns(trendSource.valueColumns);
        read = found.recordCount();
        currentState = State::Ready;
        // Records changed while the scan ran: their chunks may have been
        // read before the change.
        std::vector<qint64> changedMeanwhile;
        changedMeanwhile.swap(waiting);
        recordsChanged(changedMeanwhile);
    } else {
        if (result == CTrendScan::ScanError)
            VLOG_ERROR(unit, QStringLiteral("Overview scan failed: %1").arg(scan->errorText()));
        currentState = result == CTrendScan::ScanError ? State::Failed : State::Off;
    }
    scan.reset();
    kept.reset();
    emit changed();
}

sqlite3* CTrendOverview::storeConnection() const
{
    return store ? store->db.handle() : nullptr;
}

void CTrendOverview::recordsChanged(const std::vector<qint64>& rowids)
{
    if (rowids.empty())
        return;
    // The document changes the file: the next open must not take the kept
    // pass for one that only grew (an add alone would look so, and an edit
    // beside it would go unseen). A pass running now is not kept either,
    // since the file is no longer the one it began to read.
    if (!keptForgotten && trendSource.usable()) {
        CKeptPass(trendSource, wanted).forget();
        keptForgotten = true;
    }
    if (currentState == State::Scanning) {
        waiting.insert(waiting.end(), rowids.begin(), rowids.end());
        return;
    }
    if (currentState != State::Ready || !storeConnection())
        return;
    std::vector<int> touched;
    for (qint64 rowid : rowids)
        if (const int b = found.bucketOfRowid(rowid); b >= 0)
            touched.push_back(b);
    // From the last bucket back: a refresh that cuts a grown last bucket
    // into several moves only the buckets after it.
    std::sort(touched.begin(), touched.end(), std::greater<>());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    for (int b : touched) {
        if (!CTrendScan::refresh(storeConnection(), trendSource, found, b)) {
            // A bucket that cannot be read again would show what the file
            // no longer holds, and vouch for an order that may be gone.
            VLOG_ERROR(unit, "Overview refresh failed.");
            found = CTrendBuckets();
            currentState = State::Failed;
            break;
        }
    }
    emit changed();
}

void CTrendOverview::select(qint64 fromOrdinal, qint64 toOrdinal)
{
    if (toOrdinal < fromOrdinal)
        std::swap(fromOrdinal, toOrdinal);
    selectionStart = std::max<qint64>(0, fromOrdinal);
    selectionEnd = std::min(toOrdinal, found.recordCount());
    emit changed();
}

void CTrendOverview::clearSelection()
{
    const bool had = hasSelection();
    selectionStart = selectionEnd = 0;
    if (had)
        emit changed();
}

bool CTrendOverview::selectedTimes(QDateTime& start, QDateTime& end) const
{
    if (!hasSelection() || found.isEmpty())
        return false;
    const int first = found.bucketAtOrdinal(selectionStart);
    const int last = found.bucketAtOrdinal(selectionEnd - 1);
    QDateTime from = wholeSecond(found.firstTimeText(first), false);
    QDateTime to = wholeSecond(found.lastTimeText(last), true);
    if (!from.isValid() || !to.isValid())
        return false;
    // Unordered times may end the selection before it begins.
    if (to < from)
        std::swap(from, to);
    start = from;
    end = to;
    return true;
}

CTrendOverview::Nearest CTrendOverview::nearestRecord(qint64 fromOrdinal, qint64 toOrdinal, double ordinal,
                                                      double value, double ordinalsPerPixel, double valuesPerPixel,
                                                      const std::vector<int>& columns) const
{
    Nearest nearest;
    if (currentState != State::Ready || found.isEmpty() || !storeConnection() || ordinalsPerPixel <= 0
        || valuesPerPixel <= 0)
        return nearest;
    const int first = found.bucketAtOrdinal(std::max<qint64>(0, fromOrdinal));
    const int last = found.bucketAtOrdinal(std::max(fromOrdinal, toOrdinal));
    const qint64 firstRowid = first == 0 ? std::numeric_limits<qint64>::min() : found.bucket(first).startRowid;
    const qint64 lastRowid = last + 1 < found.bucketCount() ? found.bucket(last + 1).startRowid - 1
                                                            : std::numeric_limits<qint64>::max();
    qint64 at = found.firstOrdinal(first);
    double best = std::numeric_limits<double>::infinity();
    CTrendScan::readRecords(storeConnection(), trendSource, firstRowid, lastRowid,
                            [&](const CTrendScan::Record& record) {
                                const double dx = (double(at) - ordinal) / ordinalsPerPixel;
                                for (int c : columns) {
                                    const double dy = (record.values[c] - value) / valuesPerPixel;
                                    const double distance = dx * dx + dy * dy;
                                    if (distance < best) {
                                        best = distance;
                                        nearest = Nearest{true, record.rowid, at, c};
                                    }
                                }
                                ++at;
                            });
    return nearest;
}
