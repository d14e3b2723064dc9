// The history-curve view on real sample files: what it draws of a page
// (sampling, cell texts, the time column), how settings, page changes and
// edits reach it, the tracking line, emphasis, zoom, the legend's place and
// the context menu.
#include "DocumentFixture.h"

#include "curves/CChartLineView.h"
#include "curves/CCurveTracker.h"
#include "chart/CTimeLabelTicker.h"
#include "chart/CurveColours.h"
#include "document/RecordCommands.h"
#include "common/TestFiles.h"
#include "docview/CommandIds.h"
#include "docview/FileDialogSeam.h"
#include "util/NumberText.h"
#include "i18n/LangKeys.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QMenu>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QToolTip>

namespace {

// Sample files start at 2026-01-01 00:00:00 UTC, one record a second; the
// runner's TZ puts that at 08:00:00 local time.
QString timeOfRow(int row)
{
    // Turns a row index into the local time of that record, with the hour fixed and minutes and
    // seconds derived from the index. Row 75 gives minutes 01 and seconds 15. The hour never
    // changes, so only rows below 3600 fit.
    return QStringLiteral("2026-01-01 08:%1:%2")
        .arg(row / 60, 2, 10, QLatin1Char('0'))
        .arg(row % 60, 2, 10, QLatin1Char('0'));
}

// The keys of a graph in its data order, which is ascending key order.
std::vector<double> keysOf(const QCPGraph* graph)
{
    std::vector<double> keys;
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
        keys.push_back(it->key);
    return keys;
}

// The values in the same order as keysOf, so the two vectors pair up point by point.
std::vector<double> valuesOf(const QCPGraph* graph)
{
    std::vector<double> values;
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
        values.push_back(it->value);
    return values;
}

// Fixture for the curve view on generated sample files. The settings file turns off READONLY, so
// grid edits can reach the curves.
class CurveViewTest : public DocumentFixture
{
protected:
    QByteArray settingsFile() const override
    {
        return "[VantrelTool]\nLANGUAGEID=1\n[EditCellMode]\nREADONLY=0\n";
    }

    // The file is named after its row count. The path is kept so a test can change the file or
    // name it later.
    CVantrelDoc* openSample(int rows, int valueColumns = 4)
    {
        SampleOptions options;
        options.rows = rows;
        options.valueColumns = valueColumns;
        path = sample(QStringLiteral("line%1.db").arg(rows), options);
        CVantrelDoc* doc = open(path);
        EXPECT_NE(doc, nullptr);
        return doc;
    }

    // What the settings dialog's OK does to the document.
    static void applySettings(CVantrelDoc* doc)
    {
        doc->curveSettingsChanged = true;
        doc->UpdateAllViews(nullptr, 0, nullptr);
    }

    // The pixel of one point on the widget, computed with that graph's own key and value axes.
    static QPointF pixelOf(const CChartLineView* view, int series, int point)
    {
        const QCPGraph* graph = view->chart()->graph(series);
        const auto data = graph->data()->at(point);
        return QPointF(graph->keyAxis()->coordToPixel(data->key), graph->valueAxis()->coordToPixel(data->value));
    }

    // A pixel on curve `series` where no other curve passes within the
    // tolerance, so that the mouse there means that curve alone.
    static QPoint onCurve(const CChartLineView* view, int series)
    {
        const int points = view->chart()->graph(series)->data()->size();
        for (int p = 1; p < points - 1; ++p) {
            const QPoint pixel = pixelOf(view, series, p).toPoint();
            bool alone = true;
            for (int other = 0; other < view->chart()->graphCount(); ++other)
                alone = alone && (other == series || std::abs(pixelOf(view, other, p).y() - pixel.y()) > 30);
            if (alone && view->tracker()->curveAt(pixel) == series)
                return pixel;
        }
        ADD_FAILURE() << "no pixel on curve " << series << " alone";
        return QPoint();
    }

    static void sendMouse(QWidget* target, QEvent::Type type, const QPointF& position,
                          Qt::MouseButtons buttons = Qt::NoButton, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // A move carries no button of its own, while presses and releases report the left button.
        // `buttons` gives the buttons held down during the event.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, position, target->mapToGlobal(position), button, buttons, modifiers);
        QApplication::sendEvent(target, &event);
    }

    QString path;
};

TEST_F(CurveViewTest, SamplingKeepsEveryNthRowFromTheFirst)
{
    CVantrelDoc* doc = openSample(10);
    CChartLineView* view = showCurves(doc);
    ASSERT_NE(view, nullptr);
    const struct {
        int interval;
        std::vector<double> keys;
    } cases[] = {
        {3, {0, 3, 6, 9}},
        {1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {-1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        doc->sampleInterval = c.interval;
        applySettings(doc);
        // There are four value columns, so four curves are drawn, each named after its column.
        ASSERT_EQ(view->chart()->graphCount(), 4);
        for (int series = 0; series < 4; ++series) {
            const QCPGraph* graph = view->chart()->graph(series);
            EXPECT_EQ(graph->name(), QStringLiteral("Value%1").arg(series + 1));
            EXPECT_EQ(keysOf(graph), c.keys);
            // Each point is the value of the row at its position.
            std::vector<double> expected;
            // Each expected point is the number that the cell text of its row begins with. Cell 0
            // is skipped, so series 0 reads cell 1.
            for (double key : c.keys)
                expected.push_back(leadingNumber(doc->page().records[size_t(key)].cells[series + 1]));
            EXPECT_EQ(valuesOf(graph), expected);
        }
        // The time axis spans the page whatever the sampling.
        EXPECT_EQ(view->chart()->xAxis->range(), QCPRange(0, 9));
    }
}

TEST_F(CurveViewTest, OneValueColumnDrawsOneCurveOfTheNumbersItsCellsBeginWith)
{
    SampleOptions options;
    options.rows = 4;
    options.valueColumns = 1;
    path = sample(QStringLiteral("one.db"), options);
    // RecordNo 2, 3 and 4 are points 1, 2 and 3. Text without a leading number gives 0, "12.5abc"
    // gives 12.5, and NULL gives 0.
    execSql(path, QStringLiteral("UPDATE DataGrpData SET Value1 = 'abc' WHERE RecordNo = 2;"
                                 "UPDATE DataGrpData SET Value1 = '12.5abc' WHERE RecordNo = 3;"
                                 "UPDATE DataGrpData SET Value1 = NULL WHERE RecordNo = 4;"));
    CVantrelDoc* doc = open(path);
    ASSERT_NE(doc, nullptr);
    CChartLineView* view = showCurves(doc);
    ASSERT_EQ(view->chart()->graphCount(), 1);
    const std::vector<double> values = valuesOf(view->chart()->graph(0));
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[1], 0.0);
    EXPECT_EQ(values[2], 12.5);
    EXPECT_EQ(values[3], 0.0);
}

TEST_F(CurveViewTest, TimeLabelsComeFromTheTimeColumnWhereverItStands)
{
    path = work->path(QStringLiteral("data/mixed.db"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The time column stands between the two value columns. Only the number columns become curves,
    // and the time column supplies the labels.
    execSql(path, QStringLiteral("CREATE TABLE DataGrpData(RecordNo INTEGER PRIMARY KEY, Value1 REAL,"
                                 " CollectTime TEXT, Value2 REAL);"
                                 "INSERT INTO DataGrpData VALUES(1, 1.5, '2026-01-01 08:00:00', 2);"
                                 "INSERT INTO DataGrpData VALUES(2, 3, '2026-01-01 08:00:01', 4.25);"));
    CVantrelDoc* doc = open(path);
    ASSERT_NE(doc, nullptr);
    CChartLineView* view = showCurves(doc);
    ASSERT_EQ(view->chart()->graphCount(), 2);
    EXPECT_EQ(view->chart()->graph(0)->name(), QStringLiteral("Value1"));
    EXPECT_EQ(view->chart()->graph(1)->name(), QStringLiteral("Value2"));
    // Value2 is table column 3, after RecordNo, Value1 and CollectTime.
    EXPECT_EQ(view->seriesColumn(1), 3);
    // The values as the grid shows the cells.
    EXPECT_EQ(view->pointToolTip(1), QStringLiteral("2026-01-01 08:00:01\nValue1 : 3.0\nValue2 : 4.25"));
    // The label puts the date and the time on separate lines and keeps the milliseconds.
    EXPECT_EQ(CTimeLabelTicker::labelFor(QStringLiteral("2026-01-01 08:00:01.250")),
              QStringLiteral("2026-01-01\n08:00:01.250"));
}

TEST_F(CurveViewTest, ColoursAndHiddenCurvesLastAcrossPages)
{
    // At 2500 rows a page holds 1000 rows, so the next page also draws 1000 points.
    CVantrelDoc* doc = openSample(2500);
    CChartLineView* view = showCurves(doc);
    ASSERT_EQ(view->chart()->graphCount(), 4);
    // The first drawing gives each curve its theme colour and stores it in curveStyles as an RGB
    // value.
    EXPECT_TRUE(doc->curveColorsSet);
    std::vector<QColor> colours;
    for (int i = 0; i < 4; ++i) {
        colours.push_back(view->chart()->graph(i)->pen().color());
        EXPECT_EQ(colours.back(), themeColour(i));
        EXPECT_EQ(doc->curveStyles[QStringLiteral("Value%1").arg(i + 1)].colour, rgbFromColour(themeColour(i)));
    }
    EXPECT_EQ(view->chart()->legend->itemCount(), 4);

    // Value1 is column 2 of the page.
    std::next(doc->curveList.begin(), 2)->shown = 0;
    applySettings(doc);
    EXPECT_FALSE(view->chart()->graph(0)->visible());
    EXPECT_EQ(view->chart()->legend->itemCount(), 3);

    // On the next page the hidden curve stays hidden, and every colour stays as it was.
    EXPECT_TRUE(frame->routeCommand(cmd::NextPage));
    EXPECT_EQ(view->shownPage(), 2);
    EXPECT_EQ(view->chart()->graph(0)->data()->size(), 1000);
    EXPECT_FALSE(view->chart()->graph(0)->visible());
    EXPECT_TRUE(view->chart()->graph(1)->visible());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(view->chart()->graph(i)->pen().color(), colours[size_t(i)]) << i;
    EXPECT_TRUE(messages->shown.empty());
}

TEST_F(CurveViewTest, ValueAxisTakesTheFixedRangeAndAStepOfTheUnit)
{
    CVantrelDoc* doc = openSample(100);
    CChartLineView* view = showCurves(doc);
    const struct {
        int rangeType;
        const char* min;
        const char* max;
        const char* unit;
        bool fixedRange;
        double lower, upper;
        double step; // 0: ticks of the automatic ticker
    } cases[] = {
        {1, "0.0", "100.0", "0.0", true, 0, 100, 0},
        {1, "0", "100", "10", true, 0, 100, 10},
        {1, "-5", "5", "0.5", true, -5, 5, 0.5},
        {0, "0", "100", "10", false, 0, 0, 0},
        // Limits out of order (a hand-edited settings file): automatic.
        {1, "50", "10", "5", false, 0, 0, 0},
        {1, "", "", "", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.min) + " " + c.max + " " + c.unit);
        doc->rangeType = c.rangeType;
        doc->rangeMin = QString::fromLatin1(c.min);
        doc->rangeMax = QString::fromLatin1(c.max);
        doc->rangeUnit = QString::fromLatin1(c.unit);
        applySettings(doc);
        const QCPRange range = view->chart()->yAxis->range();
        if (c.fixedRange) {
            EXPECT_EQ(range, QCPRange(c.lower, c.upper));
        } else {
            // The values with a little room, not the range of the settings.
            double lowest = 1e300, highest = -1e300;
            for (int i = 0; i < view->chart()->graphCount(); ++i)
                for (double v : valuesOf(view->chart()->graph(i))) {
                    lowest = std::min(lowest, v);
                    highest = std::max(highest, v);
                }
            const double room = (highest - lowest) * 0.1;
            EXPECT_TRUE(range.lower < lowest && range.lower > lowest - room) << range.lower;
            EXPECT_TRUE(range.upper > highest && range.upper < highest + room) << range.upper;
        }
        // A QCPAxisTickerFixed stands on the value axis only when a positive unit is in use.
        auto* fixed = dynamic_cast<QCPAxisTickerFixed*>(view->chart()->yAxis->ticker().data());
        EXPECT_EQ(fixed != nullptr, c.step > 0);
    }
}

// The ticks the value axis draws for a fixed range: one per unit, whatever
// the axis' height (QCustomPlot left alone drew 0 to 100 with unit 1 in
// steps of 3 on a tall axis and 5 on a short one); on a short axis only
// some of them carry a label, far enough apart to read. A unit that would
// ask for more than 500 ticks is drawn in multiples of itself.
TEST_F(CurveViewTest, FixedRangeTicksAreTheUnitAtAnyHeight)
{
    CVantrelDoc* doc = openSample(100);
    CChartLineView* view = showCurves(doc);
    ASSERT_NE(view, nullptr);
    // The frame is shown so that resizing it gives the axis real heights.
    frame->show();
    // Resizes the frame, lets the layout settle and replots at once, because the tick vectors are
    // only computed during a replot.
    const auto ticksAt = [&](int frameHeight) {
        frame->resize(1100, frameHeight);
        QCoreApplication::processEvents();
        view->chart()->replot(QCustomPlot::rpImmediateRefresh);
        return std::pair{view->chart()->yAxis->tickVector(), view->chart()->yAxis->tickVectorLabels()};
    };
    const struct {
        const char* min;
        const char* max;
        const char* unit;
        double step; // drawn
    } cases[] = {
        {"0", "100", "1", 1},
        {"-5", "5", "0.5", 0.5},
        {"0", "100", "0.2", 0.2},   // 500 ticks: still the unit
        {"0", "1000", "0.001", 2},  // a million asked: multiples, 500 ticks
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.min) + " " + c.max + " " + c.unit);
        doc->rangeType = 1;
        doc->rangeMin = QString::fromLatin1(c.min);
        doc->rangeMax = QString::fromLatin1(c.max);
        doc->rangeUnit = QString::fromLatin1(c.unit);
        applySettings(doc);
        for (int height : {900, 500}) {
            SCOPED_TRACE(height);
            const auto [ticks, labels] = ticksAt(height);
            ASSERT_GE(ticks.size(), 2);
            // The limit of 502 leaves room for 501 ticks plus one more from rounding at an edge.
            EXPECT_LE(ticks.size(), 502);
            // The first tick is the lower limit. The tolerance scales with the step, which absorbs
            // floating-point drift over hundreds of ticks.
            EXPECT_NEAR(ticks.front(), leadingNumber(doc->rangeMin), c.step * 1e-6);
            for (qsizetype i = 1; i < ticks.size(); ++i)
                EXPECT_NEAR(ticks[i] - ticks[i - 1], c.step, c.step * 1e-6) << "tick " << i;
            // Labels stand apart: at least 18 pixels from one to the next.
            double lastLabel = -1e9;
            int labelled = 0;
            // Ticks without a label are skipped. Each labelled tick must be at least 17.5 pixels
            // from the previous labelled one, and at least two ticks must carry a label.
            for (qsizetype i = 0; i < ticks.size(); ++i) {
                if (labels.value(i).isEmpty())
                    continue;
                const double y = view->chart()->yAxis->coordToPixel(ticks[i]);
                if (labelled++ > 0) {
                    EXPECT_GE(std::abs(y - lastLabel), 17.5) << labels[i].toStdString();
                }
                lastLabel = y;
            }
            EXPECT_GE(labelled, 2);
        }
    }
    frame->hide();
}

TEST(CurveTracker, NearestPointByPositionMidwayPicksTheLater)
{
    QCustomPlot plot;
    CCurveTracker tracker(&plot);
    // With no points set there is nothing to be near, so the result is -1.
    EXPECT_EQ(tracker.pointNear(1.0), -1);
    const struct {
        int step;
        double x;
        int point;
    } cases[] = {
        {1, 0.0, 0},  {1, 0.49, 0}, {1, 0.5, 1},  {1, 1.5, 2},   {1, 2.51, 3}, {1, -3.0, 0},
        {1, 1e9, 9},  {3, 1.49, 0}, {3, 1.5, 1},  {3, 4.5, 2},   {3, 26.0, 9}, {3, 27.5, 9},
    };
    for (const auto& c : cases) {
        tracker.setPoints(10, c.step);
        EXPECT_EQ(tracker.pointNear(c.x), c.point) << "step " << c.step << " x " << c.x;
    }
}

TEST_F(CurveViewTest, TrackingLineFollowsTheMouseAndTheStatusBarShowsThePoint)
{
    CVantrelDoc* doc = openSample(100);
    CChartLineView* view = showCurves(doc);
    QCustomPlot* plot = view->chart();
    CCurveTracker* tracker = view->tracker();
    EXPECT_EQ(tracker->lineX(), -1.0);
    // The tracker draws on a buffered layer, which QCustomPlot can redraw alone without repainting
    // the curves.
    EXPECT_EQ(tracker->layer()->mode(), QCPLayer::lmBuffered);

    // Nearer to row 3 than to row 2, high above the curves (the exact
    // midway is the tracker's own test: a pixel does not hit it exactly).
    const double nearThree = plot->xAxis->coordToPixel(2.7);
    sendMouse(plot, QEvent::MouseMove, QPointF(nearThree, plot->axisRect()->top() + 2));
    EXPECT_EQ(tracker->point(), 3);
    EXPECT_EQ(tracker->lineX(), 3.0);
    EXPECT_EQ(tracker->curve(), -1);
    EXPECT_EQ(frame->statusBar()->currentMessage(), timeOfRow(3));

    const QPoint onSecond = onCurve(view, 1);
    sendMouse(plot, QEvent::MouseMove, onSecond);
    const int point = tracker->point();
    // On a curve the status bar adds four spaces, the curve name and the cell text of that row,
    // where cells[2] belongs to Value2.
    EXPECT_EQ(tracker->curve(), 1);
    EXPECT_EQ(frame->statusBar()->currentMessage(),
              QStringLiteral("%1    Value2 : %2").arg(timeOfRow(point), doc->page().records[size_t(point)].cells[2]));

    // Out of the plot, the line goes and the idle prompt comes back.
    QEvent leave(QEvent::Leave);
    // A Leave event clears the point and brings back the idle prompt.
    QApplication::sendEvent(plot, &leave);
    EXPECT_EQ(tracker->point(), -1);
    EXPECT_EQ(frame->statusBar()->currentMessage(), frame->GetMessageString(langkeys::IdlePrompt));
}

// Values as the grid shows them, the file's text: a whole number kept as
// REAL reads "100.0" there, and the tooltip said "100".
TEST_F(CurveViewTest, TooltipShowsTheTimeAndEveryShownCurve)
{
    SampleOptions options;
    options.rows = 100;
    path = sample(QStringLiteral("line100.db"), options);
    // rowid 4 is point 3. Value1 set to 100 keeps REAL storage, so the grid and the tooltip show
    // "100.0".
    execSql(path, QStringLiteral("UPDATE DataGrpData SET Value1 = 100, Value3 = 0.1 WHERE rowid = 4"));
    CVantrelDoc* doc = open(path);
    ASSERT_NE(doc, nullptr);
    CChartLineView* view = showCurves(doc);
    // curveList entry 3 is Value2, so the tooltip lists only Value1, Value3 and Value4.
    std::next(doc->curveList.begin(), 3)->shown = 0; // Value2
    applySettings(doc);
    const QStringList& cells = doc->page().records[3].cells;
    ASSERT_EQ(cells[1], QStringLiteral("100.0"));
    EXPECT_EQ(view->pointToolTip(3), QStringLiteral("%1\nValue1 : %2\nValue3 : %3\nValue4 : %4")
                                         .arg(timeOfRow(3), cells[1], cells[3], cells[4]));
    // 100 rows make points 0 to 99, so point 100 has no tooltip.
    EXPECT_EQ(view->pointToolTip(100), QString());

    QCustomPlot* plot = view->chart();
    // A real ToolTip event at row 3's x, halfway down the plot. The shown tooltip is rich text
    // with the time in bold.
    const QPoint position(int(plot->xAxis->coordToPixel(3)), plot->axisRect()->center().y());
    QHelpEvent help(QEvent::ToolTip, position, plot->mapToGlobal(position));
    QApplication::sendEvent(plot, &help);
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("<b>%1</b>").arg(timeOfRow(3))));
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("Value1 : 100.0")));
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("Value3 : %1").arg(cells[3])));
    // Hidden again so the tooltip does not last into later tests.
    QToolTip::hideText();
}

TEST_F(CurveViewTest, ClickEmphasisesACurveAndTheEmptyPlotRestoresIt)
{
    CVantrelDoc* doc = openSample(2500);
    CChartLineView* view = showCurves(doc);
    QCustomPlot* plot = view->chart();
    const auto widths = [plot] {
        std::vector<int> w;
        for (int i = 0; i < plot->graphCount(); ++i)
            w.push_back(plot->graph(i)->pen().width());
        return w;
    };
    EXPECT_EQ(view->emphasisedSeries(), -1);
    QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, onCurve(view, 0));
    EXPECT_EQ(view->emphasisedSeries(), 0);
    // The emphasised curve's pen is 2 pixels wide and every other pen stays at 1.
    EXPECT_EQ(widths(), (std::vector<int>{2, 1, 1, 1}));
    // Again on the same curve: it stays thick.
    QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, onCurve(view, 0));
    EXPECT_EQ(view->emphasisedSeries(), 0);
    QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, onCurve(view, 2));
    EXPECT_EQ(view->emphasisedSeries(), 2);
    EXPECT_EQ(widths(), (std::vector<int>{1, 1, 2, 1}));

    // The emphasis outlives a page change, drawn as it says.
    EXPECT_TRUE(frame->routeCommand(cmd::NextPage));
    ASSERT_EQ(view->shownPage(), 2);
    EXPECT_EQ(view->emphasisedSeries(), 2);
    EXPECT_EQ(widths(), (std::vector<int>{1, 1, 2, 1}));

    // The plot's top edge lies in the margin above the highest value.
    const QPoint empty(plot->axisRect()->center().x(), plot->axisRect()->top() + 2);
    // The point is first checked to lie on no curve, so the click below counts as one on the empty
    // plot.
    ASSERT_EQ(view->tracker()->curveAt(empty), -1);
    QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, empty);
    EXPECT_EQ(view->emphasisedSeries(), -1);
    EXPECT_EQ(widths(), (std::vector<int>{1, 1, 1, 1}));
}

TEST_F(CurveViewTest, LegendStaysBesideThePlotWithinHalfTheWidth)
{
    // The name repeated 12 times is long enough that the legend would pass half the width if left
    // unlimited.
    const QString longName = QStringLiteral("Very long value column name ").repeated(12);
    for (const QString& name : {QStringLiteral("Value1"), longName}) {
        SCOPED_TRACE(name.size());
        SampleOptions options;
        options.rows = 50;
        path = sample(QStringLiteral("legend%1.db").arg(name.size()), options);
        execSql(path, QStringLiteral("ALTER TABLE DataGrpData RENAME COLUMN Value1 TO \"%1\"").arg(name));
        CVantrelDoc* doc = open(path);
        ASSERT_NE(doc, nullptr);
        CChartLineView* view = showCurves(doc);
        QCustomPlot* plot = view->chart();
        // Both a wide and a narrow view are checked, and the legend keeps its limits in each.
        for (const QSize size : {QSize(1000, 600), QSize(500, 400)}) {
            view->resize(size);
            QApplication::processEvents();
            plot->replot();
            const QRect legend = plot->legend->outerRect();
            EXPECT_LE(legend.width(), plot->width() / 2);
            EXPECT_GT(legend.width(), 20);
            EXPECT_FALSE(legend.intersects(plot->axisRect()->rect()));
            // The legend's frame stands clear of the right edge: a saved
            // image holds all of it (its last pixel column is background).
            EXPECT_LT(legend.right(), plot->width() - 4);
            const QString png = work->path(QStringLiteral("legend.png"));
            ASSERT_TRUE(view->saveImage(png, false));
            const QImage image(png);
            ASSERT_EQ(image.width(), plot->width());
            // Every pixel of the last column must match the one at its top, so no line of the
            // legend frame reaches that column.
            for (int y = 0; y < image.height(); ++y)
                ASSERT_EQ(image.pixel(image.width() - 1, y), image.pixel(image.width() - 1, 0)) << y;
        }
        close(doc);
    }
}

TEST_F(CurveViewTest, CurvesFollowEditsAddsAndDeletes)
{
    CVantrelDoc* doc = openSample(10);
    CChartLineView* view = showCurves(doc);
    CVantrelView* report = reportView(doc);
    QCustomPlot* plot = view->chart();

    // Grid row 4, column 2 holds Value1. The edit updates point 4 of graph 0 with the number
    // typed.
    ASSERT_TRUE(report->OnGridEndInplaceEdit(4, 2, QStringLiteral("123.5")));
    EXPECT_EQ(plot->graph(0)->data()->at(4)->value, 123.5);

    // A new record adds an eleventh point, and the time axis grows to rows 0 to 10.
    recordcommands::OnAddRecord(*doc, *report->grid());
    ASSERT_EQ(plot->graph(0)->data()->size(), 11);
    EXPECT_EQ(plot->xAxis->range(), QCPRange(0, 10));

    report->grid()->selectionModel()->select(report->grid()->model()->index(0, 1),
                                              QItemSelectionModel::ClearAndSelect);
    // With row 0 deleted, the edited row moves from point 4 to point 3.
    recordcommands::OnDeleteRecord(*doc, *report->grid());
    ASSERT_EQ(plot->graph(0)->data()->size(), 10);
    EXPECT_EQ(plot->graph(0)->data()->at(3)->value, 123.5);
}

TEST_F(CurveViewTest, WheelZoomsDragPansAndDoubleClickShowsTheWholePage)
{
    CVantrelDoc* doc = openSample(2500);
    CChartLineView* view = showCurves(doc);
    QCustomPlot* plot = view->chart();
    // At 2500 rows the first page holds 1000 rows, which makes keys 0 to 999.
    const QCPRange page(0, 999);
    ASSERT_EQ(plot->xAxis->range(), page);
    const QCPRange values = plot->yAxis->range();
    const QPointF centre = plot->axisRect()->center();

    const auto wheel = [&](Qt::KeyboardModifiers modifiers) {
        // An angle delta of 240 is two wheel notches of 120 each, turned at the centre of the
        // plot.
        QWheelEvent event(centre, plot->mapToGlobal(centre), QPoint(), QPoint(0, 240), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(plot, &event);
        plot->replot();
    };
    // The time axis alone; with Ctrl the value axis too.
    wheel(Qt::NoModifier);
    const QCPRange zoomed = plot->xAxis->range();
    EXPECT_LT(zoomed.size(), page.size());
    EXPECT_EQ(plot->yAxis->range(), values);
    wheel(Qt::ControlModifier);
    EXPECT_LT(plot->xAxis->range().size(), zoomed.size());
    EXPECT_LT(plot->yAxis->range().size(), values.size());

    // Dragging to the left shows later rows.
    const QCPRange beforeDrag = plot->xAxis->range();
    // A left drag of 100 pixels moves the range to later rows without changing its width.
    sendMouse(plot, QEvent::MouseButtonPress, centre, Qt::LeftButton);
    sendMouse(plot, QEvent::MouseMove, centre - QPointF(100, 0), Qt::LeftButton);
    sendMouse(plot, QEvent::MouseButtonRelease, centre - QPointF(100, 0));
    EXPECT_GT(plot->xAxis->range().lower, beforeDrag.lower);
    EXPECT_DOUBLE_EQ(plot->xAxis->range().size(), beforeDrag.size());

    // The zoom survives a settings change, and the value range is the
    // settings' again.
    const QCPRange shown = plot->xAxis->range();
    // A settings change keeps the zoom of the time axis. The value axis goes back to the range it
    // had before any zoom.
    applySettings(doc);
    EXPECT_EQ(plot->xAxis->range(), shown);
    EXPECT_EQ(plot->yAxis->range(), values);

    // Neither zoom nor pan goes past the page.
    plot->xAxis->setRange(-500, 5000);
    EXPECT_EQ(plot->xAxis->range(), page);
    plot->xAxis->setRange(900, 1100);
    EXPECT_EQ(plot->xAxis->range(), QCPRange(799, 999));

    // A double click shows the whole page again. A page change does the same, whatever the zoom
    // was before.
    QTest::mouseDClick(plot, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    EXPECT_EQ(plot->xAxis->range(), page);

    // A page change shows the whole new page.
    plot->xAxis->setRange(100, 200);
    EXPECT_TRUE(frame->routeCommand(cmd::NextPage));
    EXPECT_EQ(plot->xAxis->range(), page);
}

TEST_F(CurveViewTest, ContextMenuSavesAndCopiesTheChart)
{
    CVantrelDoc* doc = openSample(100);
    CChartLineView* view = showCurves(doc);
    std::unique_ptr<QMenu> menu(view->makeContextMenu());
    QStringList texts;
    // Separators are skipped. The five actions follow in order: LineChart texts 3 to 6, then
    // ShowOverview.
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            texts << action->text();
    EXPECT_EQ(texts, (QStringList{languageText(1, langkeys::LineChart, 3), languageText(1, langkeys::LineChart, 4),
                                  languageText(1, langkeys::LineChart, 5), languageText(1, langkeys::LineChart, 6),
                                  languageText(1, langkeys::LineChart, langkeys::LineChartKey::ShowOverview)}));

    QString answer;
    std::vector<uilib::FileDialogRequest> asked;
    // Every file dialog is answered by this responder. It records the request and returns
    // `answer`, and the previous responder is put back at the end.
    const uilib::FileDialogResponder previous =
        uilib::setFileDialogResponder([&](const uilib::FileDialogRequest& request) {
            asked.push_back(request);
            return answer;
        });
    // The suffix is added when the name lacks it.
    answer = work->path(QStringLiteral("out/chart"));
    QDir().mkpath(work->path(QStringLiteral("out")));
    view->OnSaveImage(false);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, languageText(1, langkeys::LineChart, 7));
    // The name proposed in the dialog ends with the document's file name followed by .png.
    EXPECT_TRUE(asked[0].directory.endsWith(QStringLiteral("line100.png")));
    // The answer had no suffix, so ".png" was added. The image has the chart's size.
    const QImage png(answer + QStringLiteral(".png"));
    EXPECT_EQ(png.size(), view->chart()->size());

    answer = work->path(QStringLiteral("out/chart.pdf"));
    view->OnSaveImage(true);
    // Saving as PDF writes a file that begins with "%PDF". The folder then holds exactly these two
    // files.
    EXPECT_TRUE(readAll(answer).startsWith("%PDF"));
    EXPECT_EQ(QDir(work->path(QStringLiteral("out"))).entryList(QDir::Files),
              (QStringList{QStringLiteral("chart.pdf"), QStringLiteral("chart.png")}));
    EXPECT_TRUE(messages->shown.empty());

    // Into a folder that does not exist: said so, nothing written.
    answer = work->path(QStringLiteral("missing/chart.png"));
    view->OnSaveImage(false);
    EXPECT_EQ(messages->texts(), QStringList{languageText(1, langkeys::ExportDlg, 3)});
    EXPECT_FALSE(QFileInfo::exists(answer));
    uilib::setFileDialogResponder(previous);

    // The clipboard receives an image of the chart at the chart's size.
    view->copyImage();
    EXPECT_EQ(QApplication::clipboard()->image().size(), view->chart()->size());
}

} // namespace
