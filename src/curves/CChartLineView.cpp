/*
 * Shows a page's curves in a QCustomPlot chart, with the excursion list beside it in a 3:1
 * splitter and the overview strip below. Document updates reach OnUpdate, which rebuilds the
 * curves through OnUpdateChart, either at the whole page or keeping the user's zoom. They can also
 * move the tracker to a record or show or hide the strip. The tracker's point count and step link
 * chart points to page records: point i is record i × step. The tooltip, status text, clicks and
 * record tracking all use that mapping. Print and PDF commands are registered here and handled by
 * printcommands.
 */
#include "curves/CChartLineView.h"

#include "chart/CurvePage.h"
#include "curves/CCurveTracker.h"
#include "curves/CExcursionList.h"
#include "curves/COverviewStrip.h"
#include "curves/PaintLog.h"
#include "document/CVantrelDoc.h"
#include "document/PrintCommands.h"
#include "document/RecordCommands.h"
#include "docview/CommandIds.h"
#include "docview/FileDialogSeam.h"
#include "docview/MessageSeam.h"
#include "util/Log.h"
#include "i18n/LangKeys.h"
#include "i18n/LangText.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMenu>
#include <QSplitter>
#include <QStatusTipEvent>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// The unit name under which this view's errors are logged.
constexpr char unit[] = "ControlEx/ChartLineView";

QString chartText(int key)
{
    return langText(langkeys::LineChart, key);
}

QString valueText(double value)
{
    // Uses up to 15 significant digits in the shorter of fixed or exponent form.
    return QString::number(value, 'g', 15);
}

// The wait cursor while a page change rebuilds the curves.
class WaitCursor
{
public:
    // Sets the override cursor only when asked to. The destructor restores it only in that case,
    // so pushes and pops stay paired on every return path.
    explicit WaitCursor(bool show) : shown(show)
    {
        if (shown)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (shown)
            QApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool shown;
};

// The chart as the view shows it: its paints are timed on request.
class ShownChart : public CCurveChart
{
public:
    using CCurveChart::CCurveChart;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        CCurveChart::paintEvent(event);
        // Noted after the base paint, so the time logged includes the drawing.
        paintlog::note("chart");
    }
};

} // namespace

CChartLineView::CChartLineView(QWidget* parent) : CView(parent)
{
    paintlog::note("view-created");
    setAutoFillBackground(true);
    plot = new ShownChart(this);
    plot->setObjectName(QStringLiteral("curveChart"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The excursions found in the file stand beside the curves.
    auto* beside = new QSplitter(Qt::Horizontal, this);
    beside->addWidget(plot);
    excursionList = new CExcursionList(beside);
    beside->addWidget(excursionList);
    beside->setStretchFactor(0, 3);
    beside->setStretchFactor(1, 1);
    beside->setChildrenCollapsible(false);
    layout->addWidget(beside);
    strip = new COverviewStrip(this);
    strip->hide();
    layout->addWidget(strip);
    // Keyboard focus given to the view goes to the chart.
    setFocusProxy(plot);

    // By default the drag and the wheel act only on the time axis.
    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    plot->axisRect()->setRangeDrag(Qt::Horizontal);
    plot->axisRect()->setRangeZoom(Qt::Horizontal);
    plot->setNoAntialiasingOnDrag(true);
    // Ctrl brings the value axis into the zoom and the pan.
    const auto followCtrl = [this](QInputEvent* event) {
        const Qt::Orientations axes = event->modifiers() & Qt::ControlModifier
                                          ? Qt::Horizontal | Qt::Vertical
                                          : Qt::Horizontal;
        plot->axisRect()->setRangeDrag(axes);
        plot->axisRect()->setRangeZoom(axes);
    };
    connect(plot, &QCustomPlot::mousePress, this, [this, followCtrl](QMouseEvent* event) {
        // Kept so that the release can tell a click from a drag.
        pressPosition = event->position().toPoint();
        followCtrl(event);
    });
    connect(plot, &QCustomPlot::mouseWheel, this, followCtrl);
    connect(plot, &QCustomPlot::mouseRelease, this, [this](QMouseEvent* event) {
        // A press and release in one place is a click; anything else was a pan.
        if (event->button() == Qt::LeftButton
            && (event->position().toPoint() - pressPosition).manhattanLength() <= 3)
            OnChartMouseUp(event->position().toPoint());
    });
    connect(plot, &QCustomPlot::mouseDoubleClick, this, [this] { restoreFullPage(); });

    curveTracker = new CCurveTracker(plot);
    // Each move of the tracker updates the status bar text.
    connect(curveTracker, &CCurveTracker::moved, this, &CChartLineView::showTrackedPoint);
    // Lets eventFilter build the chart's tooltips.
    plot->installEventFilter(this);

    // The strip's plot area stands under the chart's.
    connect(plot, &QCustomPlot::afterLayout, this, [this] {
        // For example, a chart 800 wide whose plot area spans 60 to 760 gives the strip margins 60
        // and 40.
        strip->setMargins(plot->axisRect()->left(), plot->width() - plot->axisRect()->right());
    });
    // The range the overview selected is queried from here as from the
    // report.
    onCommand(cmd::Query, [this] {
        if (CVantrelDoc* doc = getDocument())
            recordcommands::OnQueryData(*doc, window());
    });

    plot->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(plot, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        QMenu* menu = makeContextMenu();
        // A new menu is made for each request, and this frees it once it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(plot->mapToGlobal(position));
    });

    // Handled only while the curves are the active view: the print report
    // command is the report's, print curves is ours.
    onCommand(cmd::PrintCurves, [this] { printcommands::OnFilePrint(*this, false); });
    onCommand(cmd::FilePrintDirect, [this] { printcommands::OnFilePrint(*this, true); });
    onCommand(cmd::FilePrintPreview, [this] { printcommands::OnFilePrintPreview(*this); });
    onCommand(cmd::ExportPdf, [this] { printcommands::OnExportPdf(*this); });
}

CChartLineView::~CChartLineView() = default;

CVantrelDoc* CChartLineView::getDocument() const
{
    CDocument* doc = GetDocument();
    if (!doc)
        return nullptr;
    // Any other document type gives null after logging, so callers that test for null do nothing.
    auto* vantrelDoc = qobject_cast<CVantrelDoc*>(doc);
    if (!vantrelDoc)
        VLOG_ERROR(unit, "CVantrelView can't get document .");
    return vantrelDoc;
}

void CChartLineView::OnInitialUpdate()
{
    if (CVantrelDoc* doc = getDocument()) {
        // The strip gets its document before followOverview refreshes it.
        strip->setDocument(doc);
        followOverview(*doc);
        excursionList->setDocument(doc);
    }
    OnUpdateChart(Zoom::WholePage);
}

void CChartLineView::followOverview(const CVantrelDoc& doc)
{
    // The strip shows only for sample-data files whose overview is switched on.
    strip->setVisible(doc.fileKind == SampleData && doc.overviewShown());
    strip->refresh();
}

void CChartLineView::OnPrint(QPainter* painter, CPrintInfo*)
{
    plot->paintOnPage(*painter, curveTracker->layer());
}

std::optional<QPageLayout::Orientation> CChartLineView::printOrientation() const
{
    // The printed page takes the shape of the chart on screen: taller than wide prints in
    // portrait.
    return plot->height() > plot->width() ? QPageLayout::Portrait : QPageLayout::Landscape;
}

void CChartLineView::OnUpdate(CView*, long hint, QObject* hintObject)
{
    CVantrelDoc* doc = getDocument();
    if (!doc)
        return;
    switch (UpdateHint(hint)) {
    case UpdateHint::AlarmTextLanguageChanged:
        // Curves are drawn for sample files, which hold no alarm texts.
        return;
    case UpdateHint::EditingChanged:
        return;
    // followOverview already refreshes the strip, so this case returns before the refresh at the
    // end.
    case UpdateHint::OverviewChanged:
        followOverview(*doc);
        return;
    case UpdateHint::ShowRecord:
        // Only a CPageChange carries the record and column to track. Any other object is ignored.
        if (const auto* change = dynamic_cast<const CPageChange*>(hintObject))
            trackRecord(change->first, change->column);
        return;
    case UpdateHint::Everything:
    case UpdateHint::PageLoaded:
        // Another page shows whole; the page shown read again (an add
        // that stayed on it) keeps the user's zoom.
        OnUpdateChart(doc->currentPage != shownPageNumber ? Zoom::WholePage : Zoom::Keep);
        break;
    case UpdateHint::CurveSettingsChanged:
        OnUpdateChart(Zoom::Keep);
        break;
    case UpdateHint::RecordsAdded:
    case UpdateHint::RecordsDeleted:
    case UpdateHint::CellChanged:
        // The curves are drawn again from what the page now holds, in the
        // time range the user is looking at.
        OnUpdateChart(Zoom::Keep);
        break;
    }
    // The page's span in the overview, and the curves' colours there.
    strip->refresh();
}

void CChartLineView::OnUpdateChart(Zoom zoom)
{
    const CVantrelDoc* doc = getDocument();
    if (!doc)
        return;
    // A missing page, an empty page or zero sizes leave the chart as it was.
    if (doc->currentPage < 1 || doc->rowsPerPage < 1 || doc->displayColumnCount < 1
        || doc->page().records.empty()) {
        VLOG_ERROR(unit, "Get current page or max load rows failed.");
        return;
    }
    // The wait cursor is shown only for a whole-page rebuild of more than 10000 records.
    const WaitCursor wait(zoom == Zoom::WholePage && doc->page().records.size() > 10000);
    const CurveSettings settings = doc->curveSettings();
    const CurvePage data = CurvePage::fromStore(doc->store(), settings.sampleInterval);
    if (data.columns.empty() || settings.selection.empty() || settings.styles.empty()) {
        VLOG_ERROR(unit, "Get data from operator failed.");
        return;
    }
    // Set only once the data is usable, so a failed rebuild keeps the old number for the next page
    // comparison in OnUpdate.
    shownPageNumber = doc->currentPage;
    samplingInterval = settings.sampleInterval;
    // The tracker lets go of the curves before they are made anew.
    curveTracker->setPoints(0, 1);
    plot->setCurves(data, settings, doc->fileTitle, zoom);
    // From here on, chart point i stands for page record i × data.step.
    curveTracker->setPoints(data.pointCount(), data.step);
}

void CChartLineView::restoreFullPage()
{
    plot->restoreFullPage();
}

void CChartLineView::resizeEvent(QResizeEvent* event)
{
    CView::resizeEvent(event);
    curveTracker->hide();
}

void CChartLineView::OnChartMouseUp(const QPoint& position)
{
    // A click on the axes or labels, outside the plot area, is ignored.
    if (!plot->axisRect()->rect().contains(position))
        return;
    emphasise(curveTracker->curveAt(position));
    // The point clicked is the record chosen, for the files that follow
    // this one's time.
    if (CVantrelDoc* doc = getDocument(); doc && curveTracker->point() >= 0)
        doc->noteChosenRecord(curveTracker->point() * curveTracker->step());
}

QString CChartLineView::shownValue(int point, int series) const
{
    // The cell as the grid shows it ("12.50", "1e3"), not the number drawn
    // written back out with 15 digits ("12.5", "1000", "0.100000000000000006").
    const int row = point * curveTracker->step();
    const int column = seriesColumn(series);
    const CVantrelDoc* doc = getDocument();
    if (doc && column > 0 && row >= 0 && size_t(row) < doc->page().records.size()) {
        const QStringList& cells = doc->page().records[size_t(row)].cells;
        if (column - 1 < cells.size())
            return cells[column - 1];
    }
    // When no cell matches, the plotted value is used instead.
    return valueText(plot->graph(series)->data()->at(point)->value);
}

QString CChartLineView::pointToolTip(int point) const
{
    const int row = point * curveTracker->step();
    // An empty text makes eventFilter hide the tooltip.
    if (point < 0 || point >= curveTracker->pointCount() || row >= plot->rowTimes().size())
        return QString();
    QString text = plot->rowTimes()[row];
    for (int i = 0; i < plot->graphCount(); ++i) {
        const QCPGraph* graph = plot->graph(i);
        // Hidden curves are left out, and so are curves with fewer points.
        if (!graph->visible() || point >= graph->data()->size())
            continue;
        text += QStringLiteral("\n%1 : %2").arg(graph->name(), shownValue(point, i));
    }
    return text;
}

QString CChartLineView::trackedPointText(int point, int curve) const
{
    const int row = point * curveTracker->step();
    if (point < 0 || row >= plot->rowTimes().size())
        return QString();
    QString text = plot->rowTimes()[row];
    // A curve of -1 (none found) shows the record time alone.
    if (curve >= 0 && curve < plot->graphCount() && point < plot->graph(curve)->data()->size())
        text += QStringLiteral("    %1 : %2").arg(plot->graph(curve)->name(), shownValue(point, curve));
    return text;
}

void CChartLineView::trackRecord(int index, int column)
{
    const int points = curveTracker->pointCount();
    if (index < 0 || points <= 0)
        return;
    // Rounds to the nearest point and stops at the last one. Example: record 7 with step 5 gives
    // (7 + 2) / 5 = 1, so point 1 at x 5.
    const int point = std::min(points - 1, (index + curveTracker->step() / 2) / curveTracker->step());
    const double x = double(point) * curveTracker->step();
    // A zoomed chart moves to the record and keeps its width.
    const QCPRange shown = plot->xAxis->range();
    // The view moves only when the point is outside it, and keeps its width centred on the point.
    if (x < shown.lower || x > shown.upper)
        plot->xAxis->setRange(x - shown.size() / 2, x + shown.size() / 2);
    int curve = -1;
    // The last visible curve drawn from that column is chosen; the result is -1 when there is
    // none.
    for (int i = 0; i < plot->graphCount(); ++i)
        if (plot->seriesColumn(i) == column && plot->graph(i)->visible())
            curve = i;
    // The chart is redrawn at its new range before the tracker is placed on it.
    plot->replot();
    curveTracker->trackPoint(point, curve);
}

void CChartLineView::showTrackedPoint(int point, int curve)
{
    // Through the status tip, which the main window shows in its status bar
    // and replaces with its idle prompt when the tip is empty.
    QStatusTipEvent tip(trackedPointText(point, curve));
    // sendEvent delivers the tip at once, before this method returns.
    QCoreApplication::sendEvent(window(), &tip);
}

bool CChartLineView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == plot && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QPoint position = help->pos();
        // The cursor's x is turned into a time coordinate. Outside the plot area the point is -1,
        // which gives an empty text.
        const int point = plot->axisRect()->rect().contains(position)
                              ? curveTracker->pointNear(plot->xAxis->pixelToCoord(position.x()))
                              : -1;
        const QString text = pointToolTip(point);
        if (text.isEmpty()) {
            QToolTip::hideText();
            // Returning true keeps the chart from handling the tooltip event itself.
            event->ignore();
            return true;
        }
        // The record time as the tooltip's title.
        QStringList lines = text.split(u'\n');
        // Each line is escaped before any markup is added, so a cell holding < or & shows as
        // written.
        for (QString& line : lines)
            line = line.toHtmlEscaped();
        // The pre white-space style keeps the lines' spaces and line breaks as built.
        lines.front() = QStringLiteral("<b>%1</b>").arg(lines.front());
        QToolTip::showText(help->globalPos(),
                           QStringLiteral("<p style='white-space:pre'>%1</p>").arg(lines.join(QStringLiteral("<br>"))),
                           plot);
        return true;
    }
    return CView::eventFilter(watched, event);
}

QMenu* CChartLineView::makeContextMenu()
{
    auto* menu = new QMenu(this);
    menu->addAction(chartText(langkeys::LineChartKey::ShowWholePage), this, &CChartLineView::restoreFullPage);
    menu->addSeparator();
    menu->addAction(chartText(langkeys::LineChartKey::SavePng), this, [this] { OnSaveImage(false); });
    menu->addAction(chartText(langkeys::LineChartKey::SavePdf), this, [this] { OnSaveImage(true); });
    menu->addAction(chartText(langkeys::LineChartKey::CopyImage), this, &CChartLineView::copyImage);
    // The overview switch is offered only for sample-data files, and its tick shows the document's
    // current state.
    if (const CVantrelDoc* doc = getDocument(); doc && doc->fileKind == SampleData) {
        menu->addSeparator();
        QAction* overview = menu->addAction(chartText(langkeys::LineChartKey::ShowOverview), this, [this] {
            // The document is looked up again when the action fires, not taken from when the menu
            // was built.
            if (CVantrelDoc* document = getDocument())
                document->setOverviewShown(!document->overviewShown());
        });
        overview->setCheckable(true);
        overview->setChecked(doc->overviewShown());
    }
    return menu;
}

void CChartLineView::OnSaveImage(bool pdf)
{
    const CVantrelDoc* doc = getDocument();
    const QString suffix = pdf ? QStringLiteral("pdf") : QStringLiteral("png");
    // Proposes the file's title with the suffix, in the folder of the file the user opened when
    // there is one.
    QString suggestion = doc ? doc->fileTitle + u'.' + suffix : QString();
    if (doc && !doc->userFilePath.isEmpty())
        suggestion = QFileInfo(doc->userFilePath).dir().filePath(suggestion);
    QString path = uilib::getSaveFileName(
        window(),
        chartText(pdf ? langkeys::LineChartKey::SavePdfCaption : langkeys::LineChartKey::SavePngCaption),
        suggestion, pdf ? QStringLiteral("PDF (*.pdf)") : QStringLiteral("PNG (*.png)"));
    if (path.isEmpty())
        return;
    // A missing suffix is added ("run" becomes "run.png"). One in another case ("run.PNG") is kept
    // as it is.
    if (QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) != 0)
        path += u'.' + suffix;
    if (!saveImage(path, pdf))
        uilib::showMessage(window(), langText(langkeys::ExportDlg, 3));
}

bool CChartLineView::saveImage(const QString& path, bool pdf)
{
    // The tracking line belongs to the mouse, not to the picture.
    curveTracker->hide();
    return plot->saveImage(path, pdf);
}

void CChartLineView::copyImage()
{
    // As in saveImage, the tracking line is hidden first so that it stays out of the copied
    // picture.
    curveTracker->hide();
    QApplication::clipboard()->setImage(plot->toPixmap().toImage());
}
