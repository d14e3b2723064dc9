#pragma once
#include "store/CKeptPass.h"
#include "store/CTrendBuckets.h"
#include "store/CTrendScan.h"

#include <QDateTime>
#include <QObject>

#include <memory>
#include <vector>

class CDataOperator;
class QThread;

// The overview of a document's whole file, kept with the document: a
// CTrendScan run in a worker thread when the file opens (or the pass kept
// from an earlier run, CKeptPass, brought up to date), its buckets when
// it is done, brought up to date bucket by bucket as the document edits,
// adds and deletes records, and the time range the user selected in it.
//
// The worker reads on a connection of its own and touches nothing of the
// document; it reports progress and its end by queued calls, so everything
// here runs on the window's thread. stop() (closing the document, the
// destructor) interrupts the scan and waits for the thread, which takes at
// most one chunk of records.
class CTrendOverview : public QObject
{
    Q_OBJECT
public:
    enum class State {
        Off,      // nothing scanned: not a sample file, or one without rowid
        Scanning, // the worker reads the file
        Ready,    // the buckets describe the file
        Failed,   // the scan failed (logged); the buckets are empty
    };

    explicit CTrendOverview(QObject* parent = nullptr);
    ~CTrendOverview() override;

    // Stops any scan and starts one of the store's file. The store must
    // outlive the overview's use of it (the document stops the overview
    // before it closes the store).
    void start(const CDataOperator& store, int wantedBuckets = defaultTrendBuckets);
    // Interrupts a running scan and waits for its thread; the buckets go,
    // State::Off.
    void stop();

    State state() const { return currentState; }
    qint64 recordsRead() const { return read; }
    qint64 recordsExpected() const { return expected; }
    const CTrendBuckets& buckets() const { return found; }
    // Whether the buckets came from the pass kept of the file by an earlier
    // run (brought up to date when the file grew) instead of a pass now.
    bool fromKeptPass() const { return restoredFromKept; }
    const TrendSource& source() const { return trendSource; }
    // Whether the file's times are known never to decrease: only once the
    // scan is done, and as long as every edit since kept them so.
    bool timesOrdered() const { return currentState == State::Ready && found.timesOrdered(); }

    // The document changed, added or deleted the record with `rowid`: the
    // bucket whose range holds it is read again on the store's connection.
    // While the scan runs, the rowid waits for its end (the chunk holding it
    // may have been read before the change).
    void recordChanged(qint64 rowid) { recordsChanged({rowid}); }
    // The same for several records (a deletion of many): each bucket that
    // holds one of them is read again once.
    void recordsChanged(const std::vector<qint64>& rowids);

    // The selected records, as ordinals [from, to), or none.
    void select(qint64 fromOrdinal, qint64 toOrdinal);
    void clearSelection();
    bool hasSelection() const { return selectionEnd > selectionStart; }
    qint64 selectionFrom() const { return selectionStart; }
    qint64 selectionTo() const { return selectionEnd; }
    // The selection as a time range to the second, as the query takes it:
    // from the first time of its first bucket to the last time of its last
    // bucket, rounded out to whole seconds. False without a selection.
    bool selectedTimes(QDateTime& start, QDateTime& end) const;

    // The record nearest to the point (ordinal, value) on the overview:
    // among the records of the buckets that overlap [fromOrdinal, toOrdinal],
    // the one whose point of a shown column lies nearest, distances
    // measured in pixels (`ordinalsPerPixel`, `valuesPerPixel`). Read on the
    // store's connection, a few thousand records.
    struct Nearest {
        bool found = false;
        qint64 rowid = 0;
        qint64 ordinal = 0;
        int column = -1; // of buckets().columns()
    };
    Nearest nearestRecord(qint64 fromOrdinal, qint64 toOrdinal, double ordinal, double value,
                          double ordinalsPerPixel, double valuesPerPixel, const std::vector<int>& columns) const;

signals:
    // Progress of the scan, its end, a bucket read again, the selection.
    void changed();

private:
    void onProgress(int generation, qint64 done);
    void onFinished(int generation, int result, bool restored);
    void stopWorker();
    sqlite3* storeConnection() const;

    const CDataOperator* store = nullptr;
    TrendSource trendSource;
    CTrendBuckets found;
    std::unique_ptr<CTrendScan> scan;
    std::unique_ptr<CKeptPass> kept;
    // The kept pass was forgotten since the document began changing the
    // file (an edit between kept records does not show to its checks).
    bool keptForgotten = false;
    bool restoredFromKept = false;
    int wanted = defaultTrendBuckets;
    QThread* worker = nullptr;
    int generation = 0;
    State currentState = State::Off;
    qint64 read = 0;
    qint64 expected = 0;
    std::vector<qint64> waiting;
    qint64 selectionStart = 0;
    qint64 selectionEnd = 0;
};
