#include "curves/CChartLineView.h"

#include "curves/CCurveGraph.h"
#include "curves/CCurveTracker.h"
#include "curves/CLineSample.h"
#include "curves/COverviewStrip.h"
#include "curves/CTimeLabelTicker.h"
#include "curves/CUnitTicker.h"
#include "curves/CurveColours.h"
#include "curves/CurvePage.h"
#include "curves/CurvePrint.h"
#include "document/CVantrelDoc.h"
#include "document/PrintCommands.h"
#include "document/RecordCommands.h"
#include "docview/CommandIds.h"
#include "docview/FileDialogSeam.h"
#include "docview/MessageSeam.h"
#include "util/Log.h"
#include "util/NumberText.h"
#include "i18n/LangKeys.h"
#include "i18n/LangText.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMenu>
#include <QPdfWriter>
#include <QSaveFile>
#include <QStatusTipEvent>
#include <QToolTip>
#include <QVBoxLayout>

#include <iterator>

namespace {

constexpr char unit[] = "ControlEx/ChartLineView";

QString chartText(int key)
{
    return langText(langkeys::LineChart, key);
}

QString valueText(double value)
{
    return QString::number(value, 'g', 15);
}

// The most ticks a fixed range's unit may put on the value axis before the
// axis draws a multiple of the unit instead.
constexpr int maxFixedTicks = 500;

// Pixels between the legend's frame and the chart's right edge.
constexpr int legendRightMargin = 8;

// The wait cursor while a page change rebuilds the curves.
class WaitCursor
{
public:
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

const CurveSelection* selectionAt(const CVantrelDoc& doc, int column)
{
    if (column < 0 || column >= int(doc.curveList.size()))
        return nullptr;
    return &*std::next(doc.curveList.begin(), column);
}

} // namespace

CChartLineView::CChartLineView(QWidget* parent) : CView(parent)
{
    setAutoFillBackground(true);
    plot = new QCustomPlot(this);
    plot->setObjectName(QStringLiteral("curveChart"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(plot);
    strip = new COverviewStrip(this);
    strip->hide();
    layout->addWidget(strip);
    setFocusProxy(plot);

    // Title above the plot; the legend in a column of its own beside it,
    // at the top, so it never covers a curve.
    plot->plotLayout()->insertRow(0);
    QFont titleFont = font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    titleFont.setBold(true);
    plot->plotLayout()->addElement(0, 0, new QCPTextElement(plot, QString(), titleFont));
    auto* legendColumn = new QCPLayoutGrid;
    // Room beside the legend's frame: flush with the chart's right edge, a
    // saved image cut the frame off.
    legendColumn->setMargins(QMargins(0, 0, legendRightMargin, 0));
    plot->plotLayout()->addElement(1, 1, legendColumn);
    plot->axisRect()->insetLayout()->take(plot->legend);
    legendColumn->addElement(0, 0, plot->legend);
    legendColumn->addElement(1, 0, new QCPLayoutElement(plot));
    legendColumn->setRowStretchFactor(0, 0.001);
    legendColumn->setRowStretchFactor(1, 1);
    plot->plotLayout()->setColumnStretchFactor(1, 0.001);
    plot->legend->setVisible(true);
    // Its limits count its margins, so half the view is half the view.
    plot->legend->setSizeConstraintRect(QCPLayoutElement::scrOuterRect);
    plot->setAutoAddPlottableToLegend(false);

    timeTicker.reset(new CTimeLabelTicker);
    plot->xAxis->setTicker(timeTicker);
    plot->yAxis->setLabel(chartText(langkeys::LineChartKey::ValueAxisName));

    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    plot->axisRect()->setRangeDrag(Qt::Horizontal);
    plot->axisRect()->setRangeZoom(Qt::Horizontal);
    plot->setNoAntialiasingOnDrag(true);
    connect(plot->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            &CChartLineView::keepTimeRangeOnPage);
    // Ctrl brings the value axis into the zoom and the pan.
    const auto followCtrl = [this](QInputEvent* event) {
        const Qt::Orientations axes = event->modifiers() & Qt::ControlModifier
                                          ? Qt::Horizontal | Qt::Vertical
                                          : Qt::Horizontal;
        plot->axisRect()->setRangeDrag(axes);
        plot->axisRect()->setRangeZoom(axes);
    };
    connect(plot, &QCustomPlot::mousePress, this, [this, followCtrl](QMouseEvent* event) {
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
    connect(curveTracker, &CCurveTracker::moved, this, &CChartLineView::showTrackedPoint);
    plot->installEventFilter(this);

    // The strip's plot area stands under the chart's.
    connect(plot, &QCustomPlot::afterLayout, this, [this] {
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
    auto* vantrelDoc = qobject_cast<CVantrelDoc*>(doc);
    if (!vantrelDoc)
        VLOG_ERROR(unit, "CVantrelView can't get document .");
    return vantrelDoc;
}

void CChartLineView::OnInitialUpdate()
{
    if (CVantrelDoc* doc = getDocument()) {
        strip->setDocument(doc);
        followOverview(*doc);
    }
    OnUpdateChart(Zoom::WholePage);
}

void CChartLineView::followOverview(const CVantrelDoc& doc)
{
    strip->setVisible(doc.fileKind == SampleData && doc.overviewShown());
    strip->refresh();
}

void CChartLineView::OnPrint(QPainter* painter, CPrintInfo*)
{
    curveprint::paintChart(*plot, curveTracker->layer(), *painter);
}

std::optional<QPageLayout::Orientation> CChartLineView::printOrientation() const
{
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
    case UpdateHint::OverviewChanged:
        followOverview(*doc);
        return;
    case UpdateHint::ShowRecord:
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
        doc->curveSettingsChanged = false;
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
    CVantrelDoc* doc = getDocument();
    if (!doc)
        return;
    if (doc->currentPage < 1 || doc->rowsPerPage < 1 || doc->displayColumnCount < 1
        || doc->page().records.empty()) {
        VLOG_ERROR(unit, "Get current page or max load rows failed.");
        return;
    }
    const WaitCursor wait(zoom == Zoom::WholePage && doc->page().records.size() > 10000);
    const CurvePage data = readCurvePage(*doc, doc->sampleInterval);
    if (data.columns.empty() || doc->curveList.empty() || doc->curveStyles.empty()) {
        VLOG_ERROR(unit, "Get data from operator failed.");
        return;
    }
    shownPageNumber = doc->currentPage;
    samplingInterval = doc->sampleInterval;

    curveTracker->setPoints(0, 1);
    plot->clearGraphs();
    columns.clear();
    const int points = data.pointCount();
    for (size_t i = 0; i < data.columns.size(); ++i) {
        const CurvePage::Column& column = data.columns[i];
        auto* graph = new CCurveGraph(plot->xAxis, plot->yAxis);
        graph->setName(column.name);
        // The theme's colours are given once per document; from then on a
        // curve keeps its colour across pages and settings.
        if (!doc->curveColorsSet)
            doc->curveStyles[column.name].colour = rgbFromColour(themeColour(int(i)));
        QVector<QCPGraphData> values(points);
        for (int p = 0; p < points; ++p)
            values[p] = QCPGraphData(double(p) * data.step, column.values[size_t(p)]);
        graph->data()->set(values, true);
        columns.push_back(column.pageColumn);
    }
    doc->curveColorsSet = true;
    if (emphasised >= plot->graphCount())
        emphasised = -1;
    applyStyles(*doc);

    // A view on the whole page stays on the whole page when records come
    // and go; a zoomed view keeps its range.
    const QCPRange shown = plot->xAxis->range();
    const bool wholePageShown = shown == wholePage();
    rowCount = int(data.times.size());
    timeTicker->setTimes(data.times);
    curveTracker->setPoints(points, data.step);
    if (auto* title = qobject_cast<QCPTextElement*>(plot->plotLayout()->element(0, 0)))
        title->setText(doc->fileTitle);

    applyValueRange(*doc);
    plot->xAxis->setRange(wholePage());
    if (zoom == Zoom::Keep && !wholePageShown)
        plot->xAxis->setRange(shown);
    layoutChartAndLegend();
    plot->replot();
}

void CChartLineView::applyStyles(CVantrelDoc& doc)
{
    plot->legend->clearItems();
    for (int i = 0; i < plot->graphCount(); ++i) {
        QCPGraph* graph = plot->graph(i);
        const CurveStyle& style = doc.curveStyles[graph->name()];
        graph->setPen(QPen(colourFromRgb(style.colour), i == emphasised ? 2 : 1,
                           CLineSample::penStyle(style.lineType)));
        const CurveSelection* selection = selectionAt(doc, columns[size_t(i)]);
        graph->setVisible(!selection || selection->shown != 0);
        // The legend names the curves drawn, in column order.
        if (graph->visible())
            graph->addToLegend();
    }
}

void CChartLineView::applyValueRange(const CVantrelDoc& doc)
{
    QCPAxis* axis = plot->yAxis;
    if (doc.rangeType == 1) {
        const double lower = leadingNumber(doc.rangeMin);
        const double upper = leadingNumber(doc.rangeMax);
        const double step = leadingNumber(doc.rangeUnit);
        // Limits in the wrong order can only come from a settings file
        // written by hand; the automatic range shows the curves at least.
        if (lower < upper) {
            axis->setRange(lower, upper);
            if (step > 0) {
                // The unit is the tick step, exactly, as the user set it.
                // Only a unit that would ask for more than maxFixedTicks
                // ticks (0.001 on a range of 1000: a million) is drawn in
                // multiples of itself, few enough for the cap.
                axis->setTicker(QSharedPointer<QCPAxisTicker>(new CUnitTicker(step, maxFixedTicks, axis)));
            } else {
                // A unit of 0 asks for no tick step at all; a step of 0
                // would put endless ticks on the axis.
                axis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
            }
            return;
        }
    }
    axis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
    bool found = false;
    QCPRange values;
    for (int i = 0; i < plot->graphCount(); ++i) {
        if (!plot->graph(i)->visible())
            continue;
        bool graphFound = false;
        const QCPRange range = plot->graph(i)->getValueRange(graphFound);
        if (!graphFound)
            continue;
        values = found ? QCPRange(std::min(values.lower, range.lower), std::max(values.upper, range.upper))
                       : range;
        found = true;
    }
    if (!found)
        return;
    // A little room above and below, so the highest and lowest points do
    // not sit on the frame; a flat curve gets a unit either way.
    const double margin = values.size() > 0 ? values.size() * 0.05 : 1.0;
    axis->setRange(values.lower - margin, values.upper + margin);
}

QCPRange CChartLineView::wholePage() const
{
    if (rowCount <= 1)
        return QCPRange(-1, 1);
    return QCPRange(0, rowCount - 1);
}

void CChartLineView::keepTimeRangeOnPage(const QCPRange& range)
{
    if (clamping)
        return;
    const QCPRange page = wholePage();
    QCPRange kept = range;
    const double narrowest = std::min(page.size(), 4.0);
    if (kept.size() > page.size())
        kept = page;
    if (kept.size() < narrowest)
        kept = QCPRange(kept.center() - narrowest / 2, kept.center() + narrowest / 2);
    if (kept.lower < page.lower)
        kept += page.lower - kept.lower;
    if (kept.upper > page.upper)
        kept -= kept.upper - page.upper;
    if (kept == range)
        return;
    clamping = true;
    plot->xAxis->setRange(kept);
    clamping = false;
}

void CChartLineView::restoreFullPage()
{
    if (CVantrelDoc* doc = getDocument())
        applyValueRange(*doc);
    plot->xAxis->setRange(wholePage());
    plot->replot();
}

void CChartLineView::layoutChartAndLegend()
{
    // The legend as wide as its longest name, but never more than half the
    // view: a long column name is cut rather than squeezing the plot.
    QCPLegend* legend = plot->legend;
    legend->setMinimumSize(0, 0);
    legend->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const int half = plot->width() / 2;
    const int width = std::max(1, std::min(legend->minimumOuterSizeHint().width(), half));
    legend->setMinimumSize(width, 0);
    legend->setMaximumSize(width, QWIDGETSIZE_MAX);

    // As many time labels as fit side by side with room between them.
    const QFontMetrics metrics(plot->xAxis->tickLabelFont());
    const int labelWidth = metrics.horizontalAdvance(QStringLiteral("0000-00-00 ")) + 24;
    const int axisWidth = std::max(1, plot->width() - width - 80);
    timeTicker->setTickCount(std::max(2, axisWidth / labelWidth));
}

void CChartLineView::resizeEvent(QResizeEvent* event)
{
    CView::resizeEvent(event);
    curveTracker->hide();
    layoutChartAndLegend();
}

void CChartLineView::emphasise(int series)
{
    if (series >= plot->graphCount())
        series = -1;
    if (series == emphasised)
        return;
    const auto setWidth = [this](int index, int width) {
        QPen pen = plot->graph(index)->pen();
        pen.setWidth(width);
        plot->graph(index)->setPen(pen);
    };
    if (emphasised >= 0 && emphasised < plot->graphCount())
        setWidth(emphasised, 1);
    if (series >= 0)
        setWidth(series, 2);
    emphasised = series;
    plot->replot();
}

void CChartLineView::OnChartMouseUp(const QPoint& position)
{
    if (!plot->axisRect()->rect().contains(position))
        return;
    emphasise(curveTracker->curveAt(position));
}

int CChartLineView::seriesColumn(int series) const
{
    return series >= 0 && series < int(columns.size()) ? columns[size_t(series)] : -1;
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
    return valueText(plot->graph(series)->data()->at(point)->value);
}

QString CChartLineView::pointToolTip(int point) const
{
    const int row = point * curveTracker->step();
    if (point < 0 || point >= curveTracker->pointCount() || row >= timeTicker->rowTimes().size())
        return QString();
    QString text = timeTicker->rowTimes()[row];
    for (int i = 0; i < plot->graphCount(); ++i) {
        const QCPGraph* graph = plot->graph(i);
        if (!graph->visible() || point >= graph->data()->size())
            continue;
        text += QStringLiteral("\n%1 : %2").arg(graph->name(), shownValue(point, i));
    }
    return text;
}

QString CChartLineView::trackedPointText(int point, int curve) const
{
    const int row = point * curveTracker->step();
    if (point < 0 || row >= timeTicker->rowTimes().size())
        return QString();
    QString text = timeTicker->rowTimes()[row];
    if (curve >= 0 && curve < plot->graphCount() && point < plot->graph(curve)->data()->size())
        text += QStringLiteral("    %1 : %2").arg(plot->graph(curve)->name(), shownValue(point, curve));
    return text;
}

void CChartLineView::trackRecord(int index, int column)
{
    const int points = curveTracker->pointCount();
    if (index < 0 || points <= 0)
        return;
    const int point = std::min(points - 1, (index + curveTracker->step() / 2) / curveTracker->step());
    const double x = double(point) * curveTracker->step();
    // A zoomed chart moves to the record and keeps its width.
    const QCPRange shown = plot->xAxis->range();
    if (x < shown.lower || x > shown.upper)
        plot->xAxis->setRange(x - shown.size() / 2, x + shown.size() / 2);
    int curve = -1;
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i] == column && plot->graph(int(i))->visible())
            curve = int(i);
    plot->replot();
    curveTracker->trackPoint(point, curve);
}

void CChartLineView::showTrackedPoint(int point, int curve)
{
    // Through the status tip, which the main window shows in its status bar
    // and replaces with its idle prompt when the tip is empty.
    QStatusTipEvent tip(trackedPointText(point, curve));
    QCoreApplication::sendEvent(window(), &tip);
}

bool CChartLineView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == plot && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QPoint position = help->pos();
        const int point = plot->axisRect()->rect().contains(position)
                              ? curveTracker->pointNear(plot->xAxis->pixelToCoord(position.x()))
                              : -1;
        const QString text = pointToolTip(point);
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        // The record time as the tooltip's title.
        QStringList lines = text.split(u'\n');
        for (QString& line : lines)
            line = line.toHtmlEscaped();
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
    if (const CVantrelDoc* doc = getDocument(); doc && doc->fileKind == SampleData) {
        menu->addSeparator();
        QAction* overview = menu->addAction(chartText(langkeys::LineChartKey::ShowOverview), this, [this] {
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
    QString suggestion = doc ? doc->fileTitle + u'.' + suffix : QString();
    if (doc && !doc->userFilePath.isEmpty())
        suggestion = QFileInfo(doc->userFilePath).dir().filePath(suggestion);
    QString path = uilib::getSaveFileName(
        window(),
        chartText(pdf ? langkeys::LineChartKey::SavePdfCaption : langkeys::LineChartKey::SavePngCaption),
        suggestion, pdf ? QStringLiteral("PDF (*.pdf)") : QStringLiteral("PNG (*.png)"));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) != 0)
        path += u'.' + suffix;
    if (!saveImage(path, pdf))
        uilib::showMessage(window(), langText(langkeys::ExportDlg, 3));
}

bool CChartLineView::saveImage(const QString& path, bool pdf)
{
    // The tracking line belongs to the mouse, not to the picture.
    curveTracker->hide();
    const int width = std::max(1, plot->width());
    const int height = std::max(1, plot->height());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (pdf) {
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("Vantrel"));
        if (const CVantrelDoc* doc = getDocument())
            writer.setTitle(doc->fileTitle);
        // One point per pixel of the chart on a page of the chart's size.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QSizeF(width, height), QPageSize::Point, QString(), QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QCPPainter painter(&writer);
        painter.setMode(QCPPainter::pmVectorized);
        painter.setMode(QCPPainter::pmNoCaching);
        plot->toPainter(&painter, width, height);
        if (!painter.end()) {
            file.cancelWriting();
            return false;
        }
    } else if (!plot->toPixmap(width, height).save(&file, "PNG")) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void CChartLineView::copyImage()
{
    curveTracker->hide();
    QApplication::clipboard()->setImage(plot->toPixmap().toImage());
}
