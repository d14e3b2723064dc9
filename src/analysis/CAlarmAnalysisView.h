#pragma once
#include "docview/CView.h"
#include "print/AnalysisReport.h"
#include "print/CAnalysisReportPainter.h"

#include <QPoint>

#include <memory>
#include <optional>

class CActionsPerHourChart;
class CAlarmRateChart;
class CAnalysisRun;
class CChart;
class CVantrelDoc;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSplitter;
class QStackedWidget;
class CAnalysisTableModel;
class QTabWidget;
class QTableView;

// The alarm analysis of the document's whole file: the figures of the
// alarm-management standards beside ISA-18.2's recommended ones, each
// marked within or beyond; the alarms raised per 10 minutes as bars, flood
// intervals in red, zoomed and panned as the curves are; the ten most
// frequent alarms with their texts in the alarm-text language chosen; the
// chattering and the standing alarms. For an operation log the same place
// shows its summary: actions per user, per operation, per user and
// operation, and per hour of the day.
//
// The figures are the core's (CAlarmAnalysis, COperationLogSummary), run
// in a worker (CAnalysisRun) while the window goes on; the tables and the
// printed report say the same words (AnalysisReport); the charts are the
// chart library's. The view only hands them over and answers clicks: a
// bar, or a row of the top 10, the chattering or the standing alarms,
// shows its first alarm record in the report (the page that holds it,
// its row chosen). An edit of the file starts the analysis again.
class CAlarmAnalysisView : public CView
{
    Q_OBJECT
public:
    explicit CAlarmAnalysisView(QWidget* parent = nullptr);
    ~CAlarmAnalysisView() override;

    CVantrelDoc* getDocument() const;

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, long hint, QObject* hintObject) override;

    // Printing: the report of the figures, the chart and the lists, once
    // the analysis is done; before, a message says to wait.
    bool OnPreparePrinting(CPrintInfo* info) override;
    void OnBeginPrinting(QPainter* painter, CPrintInfo* info) override;
    void OnPrint(QPainter* painter, CPrintInfo* info) override;
    void OnEndPrinting(QPainter* painter, CPrintInfo* info) override;
    std::optional<QPageLayout::Orientation> printOrientation() const override { return QPageLayout::Portrait; }

    // Starts the analysis of the document's file over.
    void recompute();
    bool isComputing() const;
    CAnalysisRun* run() const { return analysis; }
    // The report the tables show; null until an analysis is done.
    const AnalysisReport* report() const { return shown ? &*shown : nullptr; }

    // Shows `record` in the report view: its page opened, its row chosen.
    // False (and said) when the report cannot show it.
    bool showInReport(const AlarmRecordRef& record);
    // A click on the rate chart at `position` (widget pixels): the first
    // record of the busiest interval of the bar there. False where there
    // is no bar.
    bool showIntervalAt(const QPoint& position);
    // A click on row `row` of list `list` (0 the top 10, 1 chattering, 2
    // standing).
    bool showListRow(int list, int row);

    CAlarmRateChart* rateChart() const { return rates; }
    CActionsPerHourChart* hourChart() const { return hours; }
    QTableView* figuresTable() const { return figures; }
    QTableView* listTable(int list) const;
    QTabWidget* listTabs() const { return lists; }
    QLabel* statusLabel() const { return status; }
    QMenu* makeContextMenu();

signals:
    // The analysis ended and its figures are shown (or its failure said).
    void analysisShown();

private:
    void showProgress();
    void showResult();
    // Fills the tables from the run's figures in the language now chosen.
    void fillTables();
    CChart* shownChart() const;
    void saveChart(bool pdf);

    CAnalysisRun* analysis = nullptr;
    QLabel* status = nullptr;
    QProgressBar* progress = nullptr;
    QPushButton* againButton = nullptr;
    QLabel* summary = nullptr;
    QStackedWidget* charts = nullptr;
    CAlarmRateChart* rates = nullptr;
    CActionsPerHourChart* hours = nullptr;
    QTableView* figures = nullptr;
    CAnalysisTableModel* figuresModel = nullptr;
    QTabWidget* lists = nullptr;
    QSplitter* tablesSplitter = nullptr;
    bool tablesSized = false;
    std::vector<QTableView*> listTables;
    std::vector<CAnalysisTableModel*> listModels;
    QLabel* hint = nullptr;
    std::optional<AnalysisReport> shown;
    QPoint pressPosition;
    // The document as the analysis began: its records and whether it held
    // changes, so a page read again after an edit elsewhere starts it over.
    int computedRecords = -1;
    bool computedModified = false;

    // The job being printed: its report and a chart laid out for its box.
    CAnalysisReportPainter printPainter;
    std::unique_ptr<CChart> printChart;
};
