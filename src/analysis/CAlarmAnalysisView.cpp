/*
 * Builds the analysis page and wires it to a CAnalysisRun. recompute starts a run, progressed
 * drives the bar and label, and finished puts the figures into the chosen chart. It also builds an
 * AnalysisReport, which the view keeps in `shown` and the table models read by pointer. Clicks on
 * a bar or a list row end in showInReport, which brings the report view forward at that record.
 * Printing sets printPainter up with the report in OnBeginPrinting and builds a chart sized to its
 * box, paints it page by page in OnPrint, and frees the chart in OnEndPrinting.
 */
#include "analysis/CAlarmAnalysisView.h"

#include "analysis/CAnalysisRun.h"
#include "analysis/CAnalysisTableModel.h"
#include "chart/CActionsPerHourChart.h"
#include "chart/CAlarmRateChart.h"
#include "document/CVantrelDoc.h"
#include "document/PrintCommands.h"
#include "docview/CPrintInfo.h"
#include "docview/CWinApp.h"
#include "docview/CommandIds.h"
#include "docview/FileDialogSeam.h"
#include "docview/MessageSeam.h"
#include "print/PrintUnits.h"
#include "util/Log.h"
#include "i18n/LangKeys.h"
#include "i18n/LangText.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The log unit for this view's VLOG_ERROR lines.
constexpr char unit[] = "EditWnd/AlarmAnalysisView";
namespace key = langkeys::AlarmAnalysisKey;
// Pixels of a chart printed in a box of the report: the box's units at
// the screen's 96 dots to the inch, so its text prints at the size it is read.
constexpr double chartPixelsPerUnit = 96.0 / printunits::PerInch;
// The number of list tabs built in the constructor; a report with fewer lists leaves the rest
// blank.
constexpr int listCount = 3;

QString text(int k)
{
    return langText(langkeys::AlarmAnalysis, k);
}

// Read-only, one whole row selected at a time. The model is owned by the view, not by the table.
QTableView* makeTable(QWidget* parent, CAnalysisTableModel* model)
{
    auto* table = new QTableView(parent);
    table->setModel(model);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setWordWrap(false);
    // Sized to the rows in sight (and a thousand more at most), not to
    // every row of a long list.
    table->horizontalHeader()->setResizeContentsPrecision(200);
    return table;
}

} // namespace

CAlarmAnalysisView::CAlarmAnalysisView(QWidget* parent) : CView(parent)
{
    setAutoFillBackground(true);
    analysis = new CAnalysisRun(this);
    connect(analysis, &CAnalysisRun::progressed, this, &CAlarmAnalysisView::showProgress);
    connect(analysis, &CAnalysisRun::finished, this, &CAlarmAnalysisView::showResult);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* statusRow = new QHBoxLayout;
    status = new QLabel(this);
    status->setObjectName(QStringLiteral("analysisStatus"));
    progress = new QProgressBar(this);
    progress->setMaximumWidth(320);
    progress->setTextVisible(false);
    // Disabled by showProgress while a run is going and enabled again by showResult.
    againButton = new QPushButton(text(key::AnalyseAgain), this);
    connect(againButton, &QPushButton::clicked, this, &CAlarmAnalysisView::recompute);
    statusRow->addWidget(status, 1);
    statusRow->addWidget(progress);
    statusRow->addWidget(againButton);
    layout->addLayout(statusRow);
    summary = new QLabel(this);
    summary->setObjectName(QStringLiteral("analysisSummary"));
    summary->setWordWrap(true);
    summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(summary);

    auto* split = new QSplitter(Qt::Vertical, this);
    // rates is page 0 and hours page 1; recompute shows one of them by file kind.
    charts = new QStackedWidget(split);
    rates = new CAlarmRateChart(charts);
    rates->setObjectName(QStringLiteral("alarmRateChart"));
    hours = new CActionsPerHourChart(charts);
    hours->setObjectName(QStringLiteral("actionsPerHourChart"));
    charts->addWidget(rates);
    charts->addWidget(hours);
    auto* lower = new QSplitter(Qt::Horizontal, split);
    figuresModel = new CAnalysisTableModel(this);
    figures = makeTable(lower, figuresModel);
    figures->setObjectName(QStringLiteral("figuresTable"));
    lists = new QTabWidget(lower);
    for (int i = 0; i < listCount; ++i) {
        auto* model = new CAnalysisTableModel(this);
        QTableView* table = makeTable(lists, model);
        table->setObjectName(QStringLiteral("analysisList%1").arg(i));
        lists->addTab(table, QString());
        listTables.push_back(table);
        listModels.push_back(model);
        // `i` is captured by value, so each table reports its own list index.
        connect(table, &QTableView::clicked, this, [this, i](const QModelIndex& index) { showListRow(i, index.row()); });
    }
    // The chart tall enough to read its bars and its axis, the tables
    // below it taking what is left.
    charts->setMinimumHeight(220);
    split->setStretchFactor(0, 5);
    split->setStretchFactor(1, 4);
    // The starting sizes; the stretch factors share out any later resize in the same 5 to 4 ratio.
    split->setSizes({500, 400});
    lower->setStretchFactor(0, 1);
    lower->setStretchFactor(1, 1);
    // Kept so fillTables can set the lower split's widths once.
    tablesSplitter = lower;
    layout->addWidget(split, 1);
    hint = new QLabel(text(key::ClickHint), this);
    layout->addWidget(hint);
    setFocusProxy(figures);

    // The mouse on the rate chart as on the curves: the wheel zooms and a
    // drag pans the time axis, a double click shows the whole file, a click
    // on a bar shows its alarms in the report.
    rates->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    rates->axisRect()->setRangeDrag(Qt::Horizontal);
    rates->axisRect()->setRangeZoom(Qt::Horizontal);
    rates->setNoAntialiasingOnDrag(true);
    connect(rates, &QCustomPlot::mousePress, this,
            [this](QMouseEvent* event) { pressPosition = event->position().toPoint(); });
    connect(rates, &QCustomPlot::mouseRelease, this, [this](QMouseEvent* event) {
        // A press and release in one place is a click; anything else was a pan.
        if (event->button() == Qt::LeftButton
            && (event->position().toPoint() - pressPosition).manhattanLength() <= 3)
            showIntervalAt(event->position().toPoint());
    });
    connect(rates, &QCustomPlot::mouseDoubleClick, this, [this] { rates->showWholeFile(); });
    // Both charts share one menu builder. A new menu is made for each request, and
    // WA_DeleteOnClose frees it once it closes.
    for (CChart* chart : {static_cast<CChart*>(rates), static_cast<CChart*>(hours)}) {
        chart->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(chart, &QWidget::customContextMenuRequested, this, [this, chart](const QPoint& position) {
            QMenu* menu = makeContextMenu();
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(chart->mapToGlobal(position));
        });
    }

    // The print commands go through the shared print code, which calls back into the
    // OnPreparePrinting to OnEndPrinting steps below.
    onCommand(cmd::FilePrint, [this] { printcommands::OnFilePrint(*this, false); });
    onCommand(cmd::FilePrintDirect, [this] { printcommands::OnFilePrint(*this, true); });
    onCommand(cmd::FilePrintPreview, [this] { printcommands::OnFilePrintPreview(*this); });
    onCommand(cmd::ExportPdf, [this] { printcommands::OnExportPdf(*this); });
}

CAlarmAnalysisView::~CAlarmAnalysisView() = default;

CVantrelDoc* CAlarmAnalysisView::getDocument() const
{
    // No document gives null quietly; a document of another class gives null and a log line.
    CDocument* doc = GetDocument();
    if (!doc)
        return nullptr;
    auto* vantrelDoc = qobject_cast<CVantrelDoc*>(doc);
    if (!vantrelDoc)
        VLOG_ERROR(unit, "CAlarmAnalysisView can't get document .");
    return vantrelDoc;
}

QTableView* CAlarmAnalysisView::listTable(int list) const
{
    return list >= 0 && list < int(listTables.size()) ? listTables[size_t(list)] : nullptr;
}

void CAlarmAnalysisView::OnInitialUpdate()
{
    recompute();
}

void CAlarmAnalysisView::OnUpdate(CView*, long hint, QObject*)
{
    switch (UpdateHint(hint)) {
    // Only the texts depend on the language, so the figures already computed are reused. A run not
    // yet done fills the tables in showResult, in the language chosen then.
    case UpdateHint::AlarmTextLanguageChanged:
        if (analysis->state() == CAnalysisRun::State::Done)
            fillTables();
        return;
    case UpdateHint::RecordsAdded:
    case UpdateHint::RecordsDeleted:
    case UpdateHint::CellChanged:
        // The figures are of the whole file: an edit anywhere changes them.
        recompute();
        return;
    case UpdateHint::PageLoaded:
        // A page read again after an addition on another page or after an
        // undo; a page only gone to (a click here) changes nothing.
        if (const CVantrelDoc* doc = getDocument();
            doc && (doc->recordCount != computedRecords || doc->IsModified() != computedModified))
            recompute();
        return;
    default:
        return;
    }
}

bool CAlarmAnalysisView::isComputing() const
{
    return analysis->state() == CAnalysisRun::State::Running;
}

void CAlarmAnalysisView::recompute()
{
    const CVantrelDoc* doc = getDocument();
    if (!doc)
        return;
    // For a log the hint is hidden, because showIntervalAt ignores clicks on a log's chart.
    const bool log = doc->fileKind == OperationLog;
    charts->setCurrentWidget(log ? static_cast<QWidget*>(hours) : static_cast<QWidget*>(rates));
    hint->setVisible(!log);
    // Saved before the start, so a later PageLoaded compares with the document as this run found
    // it.
    computedRecords = doc->recordCount;
    computedModified = doc->IsModified();
    // start stops any run still going, and a late signal from it is dropped by its generation
    // check.
    analysis->start(PassSource::of(doc->store()), log ? CAnalysisRun::Kind::OperationLog : CAnalysisRun::Kind::Alarms);
}

void CAlarmAnalysisView::showProgress()
{
    // start emits progressed before the worker has read anything, and a signal arriving after the
    // end is ignored here.
    if (analysis->state() != CAnalysisRun::State::Running)
        return;
    const qint64 expected = analysis->recordsExpected();
    // For example, 500 of 2000 records read gives 25, and a count past the expected one stays at
    // 100. With no expected count, the range 0 to 0 makes the bar a busy indicator.
    const int percent = expected > 0 ? int(std::min<qint64>(100, 100 * analysis->recordsRead() / expected)) : 0;
    status->setText(expected > 0 ? QStringLiteral("%1 %2 %").arg(text(key::Reading)).arg(percent) : text(key::Reading));
    progress->setRange(0, expected > 0 ? 100 : 0);
    progress->setValue(percent);
    progress->show();
    againButton->setEnabled(false);
}

void CAlarmAnalysisView::showResult()
{
    progress->hide();
    againButton->setEnabled(true);
    const CVantrelDoc* doc = getDocument();
    // The failure path logs the run's cause and still emits analysisShown, so anyone waiting
    // learns that the run ended.
    if (analysis->state() != CAnalysisRun::State::Done || !doc) {
        const Result& result = analysis->result();
        VLOG_ERROR(unit, QStringLiteral("Alarm analysis failed: %1").arg(result.cause));
        status->setText(QStringLiteral("%1 %2").arg(text(key::Failed), result.cause));
        emit analysisShown();
        return;
    }
    status->setText(QString());
    if (analysis->kind() == CAnalysisRun::Kind::Alarms) {
        const AlarmFigures& f = analysis->alarmFigures();
        rates->setRates(f.raisesPer10Minutes, f.firstRaise, f.lastRaise, doc->fileTitle);
    } else {
        const auto& perHour = analysis->logFigures().perHour;
        // The per-hour counts are copied into a vector of qint64 for the chart.
        hours->setCounts(std::vector<qint64>(perHour.begin(), perHour.end()), doc->fileTitle);
    }
    fillTables();
    emit analysisShown();
}

void CAlarmAnalysisView::fillTables()
{
    const CVantrelDoc* doc = getDocument();
    if (!doc)
        return;
    const QString footer = langText(langkeys::PrintDlg, langkeys::PageFooterFormat);
    AnalysisReport report;
    if (analysis->kind() == CAnalysisRun::Kind::Alarms) {
        const auto& allTexts = doc->store().alarmTexts;
        // A language with no texts in the store gives the report an empty text map rather than no
        // report.
        const auto texts = allTexts.find(doc->alarmTextLanguage);
        report = alarmAnalysisReport(analysis->alarmFigures(), texts == allTexts.end() ? AlarmTextsById() : texts->second,
                                     doc->fileTitle, footer);
    } else {
        report = operationLogReport(analysis->logFigures(), doc->fileTitle, footer);
    }
    // The models read the report they were given: they let go of it before
    // it is replaced.
    figuresModel->setTable(nullptr);
    for (CAnalysisTableModel* model : listModels)
        model->setTable(nullptr);
    shown = std::move(report);
    QStringList lines;
    for (const auto& [label, value] : shown->summary)
        lines << QStringLiteral("<b>%1:</b>&nbsp;%2").arg(label.toHtmlEscaped(), value.toHtmlEscaped());
    QString html = lines.join(QStringLiteral(" &nbsp;&nbsp;&nbsp; "));
    if (!shown->note.isEmpty())
        html += QStringLiteral("<br><i>%1</i>").arg(shown->note.toHtmlEscaped());
    summary->setText(html);

    const bool alarms = shown->kind == AnalysisReport::Kind::Alarms;
    figuresModel->setTable(&shown->figures, alarms ? 3 : -1);
    figures->resizeColumnsToContents();
    if (!tablesSized && tablesSplitter->width() > 0) {
        // The figures table as wide as its columns, so each figure's mark
        // is in sight; the lists take the rest. Once: a width the user
        // dragged stays.
        tablesSized = true;
        // The header's full length plus both frames and 4 pixels of slack.
        const int wanted = figures->horizontalHeader()->length() + 2 * figures->frameWidth() + 4;
        const int total = tablesSplitter->width();
        // For example, a width of 900 with 700 wanted gives the figures min(700, 600) = 600 and
        // the lists max(1, 200) = 200.
        tablesSplitter->setSizes({std::min(wanted, total * 2 / 3), std::max(1, total - wanted)});
    }
    for (int i = 0; i < listCount; ++i) {
        // Null when the report has fewer lists than tabs; that tab then has no table and no label.
        const AnalysisTable* list = i < int(shown->lists.size()) ? &shown->lists[size_t(i)] : nullptr;
        listModels[size_t(i)]->setTable(list, -1, text(key::ClickHint));
        listTables[size_t(i)]->resizeColumnsToContents();
        // The short tab name if the list has one, else its title, followed by the row count: a
        // title X with 12 rows reads "X (12)".
        lists->setTabText(i, list ? QStringLiteral("%1 (%2)").arg(list->tab.isEmpty() ? list->title : list->tab)
                                              .arg(list->rows.size())
                                        : QString());
        lists->setTabToolTip(i, list ? list->title : QString());
    }
}

bool CAlarmAnalysisView::showListRow(int list, int row)
{
    // The row index is checked against the list's records, not its display rows.
    if (!shown || list < 0 || list >= int(shown->lists.size()))
        return false;
    const AnalysisTable& table = shown->lists[size_t(list)];
    if (row < 0 || size_t(row) >= table.records.size())
        return false;
    return showInReport(table.records[size_t(row)]);
}

bool CAlarmAnalysisView::showIntervalAt(const QPoint& position)
{
    // Only a finished alarm run has rates to click; a log's chart does nothing on a click.
    if (analysis->state() != CAnalysisRun::State::Done || analysis->kind() != CAnalysisRun::Kind::Alarms)
        return false;
    const int index = rates->intervalAt(position);
    const auto& intervals = analysis->alarmFigures().raisesPer10Minutes;
    if (index < 0 || size_t(index) >= intervals.size())
        return false;
    // Each interval pairs a record reference with its figures; the record is what gets shown.
    return showInReport(intervals[size_t(index)].first);
}

bool CAlarmAnalysisView::showInReport(const AlarmRecordRef& record)
{
    CVantrelDoc* doc = getDocument();
    if (!doc)
        return false;
    // The report in front first (made when the file has none open), then
    // the page with the record and its row chosen there.
    if (CWinApp* app = CWinApp::instance())
        app->routeCommand(cmd::ShowReport);
    // A record without a rowid, or one showRecord cannot reach, ends in the message.
    if (record.rowid && doc->showRecord(*record.rowid))
        return true;
    uilib::showMessage(window(), text(key::CannotShowRecord));
    return false;
}

bool CAlarmAnalysisView::OnPreparePrinting(CPrintInfo* info)
{
    // Without a finished run there is no report to lay out, so printing stops here with a message.
    if (!shown || analysis->state() != CAnalysisRun::State::Done) {
        uilib::showMessage(window(), text(key::NotComputed));
        return false;
    }
    return DoPreparePrinting(info);
}

void CAlarmAnalysisView::OnBeginPrinting(QPainter* painter, CPrintInfo* info)
{
    const CVantrelDoc* doc = getDocument();
    // When begin fails, no page count is set and no chart is made, so OnPrint paints the pages
    // without a chart.
    if (!shown || !doc || !printPainter.begin(*painter, *shown)) {
        VLOG_ERROR(unit, "Get data from document failed .");
        return;
    }
    info->SetMaxPage(printPainter.pageCount());
    // A chart of its own, of the box's shape: the one on screen may be of
    // any shape. It shows the time range shown on screen.
    const QSize box = printPainter.chartBoxSize();
    // Each side is the box in print units times 96 over PerInch, and at least 1 pixel: a box
    // PerInch units wide gives a chart 96 pixels wide.
    const QSize pixels(std::max(1, int(box.width() * chartPixelsPerUnit)), std::max(1, int(box.height() * chartPixelsPerUnit)));
    if (analysis->kind() == CAnalysisRun::Kind::Alarms) {
        auto chart = std::make_unique<CAlarmRateChart>();
        chart->resize(pixels);
        const AlarmFigures& f = analysis->alarmFigures();
        chart->setRates(f.raisesPer10Minutes, f.firstRaise, f.lastRaise, doc->fileTitle);
        // The print shows the same zoom and pan as the screen. The hours chart has no time axis to
        // copy, so it keeps its own range.
        chart->xAxis->setRange(rates->xAxis->range());
        printChart = std::move(chart);
    } else {
        auto chart = std::make_unique<CActionsPerHourChart>();
        chart->resize(pixels);
        const auto& perHour = analysis->logFigures().perHour;
        chart->setCounts(std::vector<qint64>(perHour.begin(), perHour.end()), doc->fileTitle);
        printChart = std::move(chart);
    }
}

void CAlarmAnalysisView::OnPrint(QPainter* painter, CPrintInfo* info)
{
    // The painter calls back with the chart's box on the pages that hold it.
    printPainter.paintPage(*painter, info->currentPage, info->GetMaxPage(), [this](QPainter& p, const QRectF& box) {
        if (printChart)
            printChart->paintInRect(p, box);
    });
}

void CAlarmAnalysisView::OnEndPrinting(QPainter*, CPrintInfo*)
{
    // Freed here, so the next job builds a chart for its own box.
    printChart.reset();
}

CChart* CAlarmAnalysisView::shownChart() const
{
    // Chosen by the run's kind; the stacked widget's page is not consulted.
    return analysis->kind() == CAnalysisRun::Kind::OperationLog ? static_cast<CChart*>(hours)
                                                                 : static_cast<CChart*>(rates);
}

QMenu* CAlarmAnalysisView::makeContextMenu()
{
    auto* menu = new QMenu(this);
    // Showing the whole file applies only to the rate chart's time axis.
    if (shownChart() == rates) {
        menu->addAction(text(key::ShowWholeFile), this, [this] { rates->showWholeFile(); });
        menu->addSeparator();
    }
    menu->addAction(langText(langkeys::LineChart, langkeys::LineChartKey::SavePng), this, [this] { saveChart(false); });
    menu->addAction(langText(langkeys::LineChart, langkeys::LineChartKey::SavePdf), this, [this] { saveChart(true); });
    menu->addAction(langText(langkeys::LineChart, langkeys::LineChartKey::CopyImage), this,
                    [this] { QApplication::clipboard()->setImage(shownChart()->toPixmap().toImage()); });
    return menu;
}

void CAlarmAnalysisView::saveChart(bool pdf)
{
    const CVantrelDoc* doc = getDocument();
    const QString suffix = pdf ? QStringLiteral("pdf") : QStringLiteral("png");
    // The document's title with the suffix, placed in the user's file's folder when there is one;
    // with no document the suggestion is empty.
    QString suggestion = doc ? doc->fileTitle + u'.' + suffix : QString();
    if (doc && !doc->userFilePath.isEmpty())
        suggestion = QFileInfo(doc->userFilePath).dir().filePath(suggestion);
    QString path = uilib::getSaveFileName(
        window(),
        langText(langkeys::LineChart,
                 pdf ? langkeys::LineChartKey::SavePdfCaption : langkeys::LineChartKey::SavePngCaption),
        suggestion, pdf ? QStringLiteral("PDF (*.pdf)") : QStringLiteral("PNG (*.png)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    // The suffix is added only when it is missing: "rates" becomes "rates.png", while "rates.PNG"
    // stays as typed.
    if (QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) != 0)
        path += u'.' + suffix;
    if (!shownChart()->saveImage(path, pdf))
        uilib::showMessage(window(), langText(langkeys::ExportDlg, langkeys::ExportDlgKey::CannotWrite));
}
