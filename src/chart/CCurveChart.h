#pragma once
#include "chart/CChart.h"
#include "chart/CurveSettings.h"

#include <QSharedPointer>
#include <QStringList>

#include <vector>

class CTimeLabelTicker;
struct CurvePage;

// The history curves of one page: one curve per value column over the
// record time, with the colours, line types, shown flags and value range
// of the curve settings, the shown curves named in the legend, the time
// axis labelled with the rows' record times and held within the page.
// Long pages draw each pixel column's band of values (CCurveGraph).
//
// The window's curve view and `vantrel-cli pdf --curves` both draw through
// it, from a CurvePage and a CurveSettings value.
class CCurveChart : public CChart
{
    Q_OBJECT
public:
    explicit CCurveChart(QWidget* parent = nullptr);
    ~CCurveChart() override;

    // Whether new curves show the whole page or keep the time range the
    // user zoomed to (a view on the whole page stays on the whole page).
    enum class Zoom { WholePage, Keep };
    // Draws `data` as `settings` say, titled `title`, in place of what was
    // drawn. The emphasised curve stays emphasised when it still exists.
    void setCurves(const CurvePage& data, const CurveSettings& settings, const QString& title,
                   Zoom zoom = Zoom::WholePage);
    const CurveSettings& settings() const { return shownSettings; }

    // Draws curve `series` thick and the one drawn thick before thin
    // again; -1 draws every curve thin.
    void emphasise(int series);
    int emphasisedSeries() const { return emphasised; }
    // The whole page on the time axis and the settings' value range.
    void restoreFullPage();

    // The page column drawn by curve `series`, -1 for none.
    int seriesColumn(int series) const;
    // The record time of every row of the page, by position.
    const QStringList& rowTimes() const;
    // The time axis' range that shows every row of the page.
    QCPRange wholePage() const;

protected:
    // The legend, and as many time labels as fit side by side.
    void fitToWidth() override;

private:
    void applyStyles();
    void applyValueRange();
    void keepTimeRangeOnPage(const QCPRange& range);

    QSharedPointer<CTimeLabelTicker> timeTicker;
    CurveSettings shownSettings;
    // The page column of each curve.
    std::vector<int> columns;
    int rowCount = 0;
    int emphasised = -1;
    bool clamping = false;
};
