#pragma once
#include <QMetaObject>
#include <QObject>
#include <QPointer>

class CVantrelDoc;
class CVantrelView;
class QLabel;
class QStatusBar;

// The status bar's panes for the active file, right of the prompt: its
// record count, the page shown of how many, and the key of the selected
// record (or how many are selected). They follow the document's signals
// and the report's selection; with no file open they are empty.
class CStatusPanes : public QObject
{
    Q_OBJECT
public:
    explicit CStatusPanes(QStatusBar* bar);

    // Follows `doc` and, when the report is in front, its `view` (null
    // for the curves or no document).
    void follow(CVantrelDoc* doc, CVantrelView* view);

    QLabel* records = nullptr;
    QLabel* page = nullptr;
    QLabel* selection = nullptr;

private:
    void showRecords(int count);
    void showPage(int shown, int pages);
    void showSelection();

    QPointer<CVantrelDoc> doc;
    QPointer<CVantrelView> view;
    QList<QMetaObject::Connection> connections;
};
