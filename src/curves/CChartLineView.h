#pragma once
#include "chart/CCurveChart.h"
#include "docview/CView.h"

#include <QPoint>
#include <QString>

class CCurveTracker;
class CExcursionList;
class COverviewStrip;
class CVantrelDoc;
class QMenu;

// The history-curve view: the value columns of the document's current page
// as curves over the record time, one curve per column, drawn with the
// colours, line types, sampling and value range of the curve settings.
// The drawing is the chart library's (CCurveChart), shared with the
// command line's PDF; the view reads the document, hands the chart the
// page and the settings, and answers the document's hints. It never writes
// the document while it is told of a change. It keeps no copy of the page:
// the chart holds the points it draws and the time labels share the page's
// texts.
//
// The mouse: the tracking line follows the nearest point (its time and the
// value under the mouse go to the status bar; resting shows every shown
// curve's value), a click on a curve draws it thick and a click on the empty
// plot thin again, the wheel zooms and dragging pans the time axis (with
// Ctrl the value axis too), a double click shows the whole page again, and
// the context menu saves or copies the chart.
class CChartLineView : public CView
{
    Q_OBJECT
public:
    explicit CChartLineView(QWidget* parent = nullptr);
    ~CChartLineView() override;

    // The document, or null; logged when the document is of another kind.
    CVantrelDoc* getDocument() const;

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, long hint, QObject* hintObject) override;
    // Curve printing: the chart as shown, on one page.
    void OnPrint(QPainter* painter, CPrintInfo* info) override;
    // Across the paper for a chart wider than high (as the command line
    // prints curves), upright for a taller one: the chart then fills the
    // page instead of a third of it.
    std::optional<QPageLayout::Orientation> printOrientation() const override;

    // Whether a rebuild shows the whole page or keeps the time range the
    // user zoomed to.
    using Zoom = CCurveChart::Zoom;
    // Rebuilds every curve from the document's current page and settings.
    // A page that cannot be drawn (no rows, no value column, no settings)
    // is logged and leaves the chart as it was.
    void OnUpdateChart(Zoom zoom = Zoom::WholePage);

    // Draws curve `series` thick and the one drawn thick before thin
    // again; -1 draws every curve thin. The choice outlives page changes.
    void emphasise(int series) { plot->emphasise(series); }
    int emphasisedSeries() const { return plot->emphasisedSeries(); }
    // The whole page on the time axis, the set or automatic value range.
    void restoreFullPage();

    // The tooltip of point `point`: its record time, then "name : value"
    // for every shown curve, one per line.
    QString pointToolTip(int point) const;
    // The status bar text of a tracked point: its record time, and the
    // name and value of `curve` when one is under the mouse.
    QString trackedPointText(int point, int curve) const;
    // The page column drawn by graph `series`.
    int seriesColumn(int series) const { return plot->seriesColumn(series); }
    // The value of point `point` of graph `series` as the grid shows it:
    // the page's cell text.
    QString shownValue(int point, int series) const;

    // The chart's context menu; the caller owns it.
    QMenu* makeContextMenu();
    // Asks for a file name and writes the chart there as a PNG image or a
    // PDF file; a file that cannot be written is reported.
    void OnSaveImage(bool pdf);
    // Writes the chart to `path` through a temporary file renamed into
    // place; false when it could not be written (an old file stays).
    bool saveImage(const QString& path, bool pdf);
    void copyImage();

    CCurveChart* chart() const { return plot; }
    // The overview of the whole file under the curves; shown while the
    // document's overviewShown holds.
    COverviewStrip* overviewStrip() const { return strip; }
    CCurveTracker* tracker() const { return curveTracker; }
    // The excursions of the file beside the curves, while there are any.
    CExcursionList* excursions() const { return excursionList; }
    int shownPage() const { return shownPageNumber; }
    int sampleInterval() const { return samplingInterval; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnChartMouseUp(const QPoint& position);
    void showTrackedPoint(int point, int curve);
    // Puts the tracking line on record `index` of the page (on the curve of
    // page column `column`, -1 for none), bringing it into the time range.
    void trackRecord(int index, int column);
    void followOverview(const CVantrelDoc& doc);

    CCurveChart* plot = nullptr;
    CCurveTracker* curveTracker = nullptr;
    COverviewStrip* strip = nullptr;
    CExcursionList* excursionList = nullptr;
    int shownPageNumber = 0;
    int samplingInterval = -1;
    QPoint pressPosition;
};
