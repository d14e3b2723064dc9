#pragma once
#include <QPointer>
#include <QWidget>

class CVantrelDoc;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The excursions the document found, listed beside the curves: side,
// start, end, seconds, the extreme value and the records of each run. A
// click opens the page of the run's first record and puts the tracking
// line on it, on the curve of the column looked at; the list saves as the
// same CSV the command line prints. Hidden while the document has none.
class CExcursionList : public QWidget
{
    Q_OBJECT
public:
    explicit CExcursionList(QWidget* parent = nullptr);

    void setDocument(CVantrelDoc* doc);
    // Fills the list from the document (its excursionsChanged).
    void refresh();
    // Opens the excursion at `row` of the list in the curves.
    void showExcursion(int row);
    // Writes the list as CSV to `path` (a temporary file renamed into
    // place); false when it could not be written.
    bool saveCsv(const QString& path) const;
    void OnSaveCsv();

    QTreeWidget* tree() const { return list; }

private:
    QPointer<CVantrelDoc> document;
    QLabel* countLabel = nullptr;
    QTreeWidget* list = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* closeButton = nullptr;
};
