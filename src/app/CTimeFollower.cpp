/*
 * Carries the front file's chosen moment to the other open files, each searched by its own
 * CMomentSearch on its own QThread. onRecordChosen reads the moment from the shown time column,
 * follow starts one job per usable file, and each worker posts its answer back to the follower's
 * thread. There onAnswer keeps it only if its generation is still the file's latest. stopAll
 * cancels the searches and waits for the threads, so the destructor and disabling leave no worker
 * running.
 */
#include "app/CTimeFollower.h"

#include "document/CVantrelDoc.h"
#include "docview/CMDIFrameWnd.h"
#include "docview/CWinApp.h"
#include "store/CMomentSearch.h"

#include <QThread>

#include <algorithm>

CTimeFollower::CTimeFollower(CMDIFrameWnd* frame) : QObject(frame), frame(frame)
{
}

CTimeFollower::~CTimeFollower()
{
    stopAll();
}

void CTimeFollower::setEnabled(bool enabled)
{
    on = enabled;
    if (!on)
        stopAll();
    // Clearing the last moment lets the same choice be followed again after the switch changes.
    lastMoment.clear();
}

void CTimeFollower::watch(CVantrelDoc* doc)
{
    // UniqueConnection lets the frame call this each time a window comes to the front without the
    // slot running twice per choice.
    if (doc)
        connect(doc, &CVantrelDoc::recordChosen, this, &CTimeFollower::onRecordChosen, Qt::UniqueConnection);
}

void CTimeFollower::onRecordChosen(int index)
{
    auto* doc = qobject_cast<CVantrelDoc*>(sender());
    // Only the file in front leads; the others' rows move because of it.
    if (!on || !doc || doc != qobject_cast<CVantrelDoc*>(frame->GetActiveDocument()))
        return;
    const int column = doc->store().shownTimeColumn();
    const auto& records = doc->page().records;
    // The time column counts from 1, so column 3 reads cells[2]; a column below 1 or past the
    // row's cells stops here.
    if (index < 0 || size_t(index) >= records.size() || column < 1 || column > records[size_t(index)].cells.size())
        return;
    const QString moment = records[size_t(index)].cells[column - 1];
    // The grid's row and the curves' line report the same choice.
    if (doc == lastFront && moment == lastMoment)
        return;
    lastFront = doc;
    lastMoment = moment;
    follow(doc, moment);
}

void CTimeFollower::follow(CVantrelDoc* front, const QString& moment)
{
    CWinApp* app = CWinApp::instance();
    if (!app || moment.isEmpty())
        return;
    // Each call gets a new number; an answer carrying an older one is dropped in onAnswer.
    ++generation;
    for (CDocument* open : app->documents()) {
        auto* doc = qobject_cast<CVantrelDoc*>(open);
        if (!doc || doc == front || doc->isClosing() || !doc->store().opened)
            continue;
        const CMomentSearch::Source source = CMomentSearch::Source::of(doc->store());
        if (!source.usable())
            continue;
        const bool ordered = doc->overview().timesOrdered() || doc->store().knowsTimesOrdered();
        // Cancelling the file's earlier search lets its thread end soon; the job entry is then
        // overwritten.
        if (auto old = jobs.find(doc); old != jobs.end())
            old->second.search->cancel();
        auto search = std::make_shared<CMomentSearch>(source);
        const int asked = generation;
        // `this` outlives the thread: stopAll waits for every worker
        // before the follower goes.
        QThread* thread = QThread::create([this, search, moment, ordered, doc, asked] {
            const CMomentSearch::Result result = search->run(moment, ordered);
            const qint64 rowid = search->rowid();
            QMetaObject::invokeMethod(
                this, [this, doc, asked, result, rowid] { onAnswer(doc, asked, int(result), rowid); },
                Qt::QueuedConnection);
        });
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        Job& job = jobs[doc];
        // An older thread still ending runs on to its cancel; its answer
        // is dropped by the generation.
        job.doc = doc;
        job.search = search;
        job.generation = asked;
        // Finished threads delete themselves, so their null QPointers are pruned before the new
        // one is stored.
        threads.erase(std::remove_if(threads.begin(), threads.end(), [](const QPointer<QThread>& t) { return !t; }),
                      threads.end());
        threads.push_back(thread);
        thread->start();
    }
}

void CTimeFollower::onAnswer(CVantrelDoc* key, int asked, int result, qint64 rowid)
{
    const auto job = jobs.find(key);
    if (job == jobs.end() || job->second.generation != asked)
        return;
    const QPointer<CVantrelDoc> doc = job->second.doc;
    // The job goes before the document moves, so running() counts only searches still awaiting an
    // answer.
    jobs.erase(job);
    if (!doc || doc->isClosing())
        return;
    bool moved = false;
    if (result == CMomentSearch::Found)
        moved = doc->showRecord(rowid);
    emit followed(doc, moved);
}

void CTimeFollower::stopAll()
{
    for (auto& [doc, job] : jobs)
        job.search->cancel();
    for (const QPointer<QThread>& thread : threads)
        if (thread)
            thread->wait();
    threads.clear();
    jobs.clear();
}
