#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

#include <map>
#include <memory>
#include <vector>

class CMDIFrameWnd;
class CMomentSearch;
class CVantrelDoc;
class QThread;

// View > Follow Time Across Files. When the record chosen in the file in
// front changes (a grid row, a curve point, the overview, Go to Time),
// every other open file whose times span that moment opens the page of its
// record nearest at or before it and marks it there (the grid's current
// row, the curves' tracking line). Each file is searched on a worker
// thread with a connection of its own (bisection where its times are known
// to be ordered, a pass otherwise), so the window never waits on a large
// file; a newer moment drops the answer of an older one. The file in front
// never moves because of another: only the front file's choices are
// followed.
class CTimeFollower : public QObject
{
    Q_OBJECT
public:
    explicit CTimeFollower(CMDIFrameWnd* frame);
    ~CTimeFollower() override;

    void setEnabled(bool on);
    bool enabled() const { return on; }
    // Listens to `doc`'s chosen records (the main frame calls it for the
    // document of each window that comes to the front).
    void watch(CVantrelDoc* doc);
    // Moves every open file but `front` to `moment` (record time text).
    void follow(CVantrelDoc* front, const QString& moment);
    // Searches still running (tests wait for none).
    int running() const { return int(jobs.size()); }
    // Stops every search and waits for the workers.
    void stopAll();

signals:
    // A file was moved to the moment, or stayed (outside its span, or not
    // found); after every answer.
    void followed(CVantrelDoc* doc, bool moved);

private:
    void onRecordChosen(int index);
    void onAnswer(CVantrelDoc* key, int generation, int result, qint64 rowid);

    struct Job {
        QPointer<CVantrelDoc> doc;
        std::shared_ptr<CMomentSearch> search;
        int generation = 0;
    };
    CMDIFrameWnd* frame;
    bool on = false;
    int generation = 0;
    // One search per file: a newer moment cancels the older search.
    std::map<CVantrelDoc*, Job> jobs;
    std::vector<QPointer<QThread>> threads;
    QPointer<CVantrelDoc> lastFront;
    QString lastMoment;
};
