#pragma once
#include "docview/CView.h"
#include "report/CReportPrinting.h"

#include <QString>

class CFindBar;
class CReportGridModel;
class CVantrelDoc;
class QMenu;
class QTableView;

// The report view: the records of the document's current page in a grid,
// one row per record with its key first, edited in place where the
// settings allow. The grid reads the store's page through the document and
// keeps no copy of it; the view follows the document's hints (a page
// loaded, records added or deleted, a cell changed, another alarm-text
// language) and tells the grid what changed.
class CVantrelView : public CView
{
    Q_OBJECT
public:
    explicit CVantrelView(QWidget* parent = nullptr);
    ~CVantrelView() override;

    // The document, or null; logged when the document is of another kind.
    CVantrelDoc* getDocument() const;
    // Shows the document's page afresh: the alarm-text language, the
    // columns when they are new, the rows. Always 0.
    int refreshFromDocument();
    enum FillResult { Filled = 0, ColumnsNotBuilt = -1, NoRows = -2 };
    // Builds the columns when `rebuild` is 1, then shows the page's rows.
    int gridDataFilling(int rebuild);
    enum ColumnsResult { ColumnsBuilt = 0, NoGrid = -1, NoColumnNames = -2 };
    int setupGridColumns();
    // The end of an in-place edit of a cell: checks the text for its
    // column and writes it into the file. True when the cell now shows it.
    bool OnGridEndInplaceEdit(int row, int column, const QString& text);

    // Record time text: "YYYY-MM-DD hh:mm:ss", optionally followed by one
    // character and 1 to 3 digits (milliseconds), naming a real day (no
    // February 30th).
    static bool isDateTimeText(const QString& text);
    // A plain decimal number: optional '-', digits, at most one '.' that
    // is neither first nor last.
    static bool isNumberText(const QString& text);

    QTableView* grid() const { return table; }
    CFindBar* findBarWidget() const { return findBar; }
    // Copies the selected cells to the clipboard as tab-separated text
    // with the column names first (Ctrl+C).
    void copySelection();
    // Moves to the next cell (or the previous one) of the page that holds
    // `text`; false, said in the find bar, when none does.
    bool findNext(const QString& text, bool forward);
    CReportGridModel* gridModel() const { return model; }
    // The grid's context menu: Copy, Add, Delete, Go to Time, Find, each
    // routed as its command (the action's data is the command id). The
    // caller owns it.
    QMenu* makeContextMenu();
    int shownPage() const { return shownPageNumber; }
    int shownAlarmTextLanguage() const { return alarmTextLanguage; }

    void OnUpdate(CView* sender, long hint, QObject* hintObject) override;

    // Report printing (CReportPrinting): sample files only; the rows of the
    // page shown.
    bool OnPreparePrinting(CPrintInfo* info) override;
    void OnBeginPrinting(QPainter* painter, CPrintInfo* info) override;
    void OnPrint(QPainter* painter, CPrintInfo* info) override;
    const CReportPrinting& printing() const { return reportPrinting; }

signals:
    // The rows selected in the grid changed (the status bar shows them).
    void recordSelectionChanged();

private:
    // Takes the alarm texts of the document's alarm-text language.
    void takeAlarmTexts(CVantrelDoc& doc);
    bool isTimeColumn(int column) const;
    // Makes the columns wide enough for what the first rows hold.
    void widenColumnsToRows();
    void showInfo(int key);
    void showMessage(const QString& text);
    // A double click on a grid whose cells do not edit: once per run, how
    // to allow editing.
    void explainReadOnly();
    // The grid's context menu at `position` (of the viewport).
    void showContextMenu(const QPoint& position);
    bool eventFilter(QObject* watched, QEvent* event) override;

    int shownPageNumber = 0;
    int alarmTextLanguage = 0;
    bool columnsBuilt = false;
    QTableView* table = nullptr;
    CReportGridModel* model = nullptr;
    CFindBar* findBar = nullptr;
    CReportPrinting reportPrinting;
};
