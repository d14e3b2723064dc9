#pragma once
#include <qcustomplot.h>

class QPainter;

// The frame the program's charts are drawn in: a QCustomPlot with its title
// above the plot and its legend in a column of its own beside the plot, at
// the top, so the legend never covers what is drawn; and the drawing of the
// chart onto a printed page or into an image file. A chart kind
// (CCurveChart: the history curves) fills the plot and the legend.
//
// It knows no document and no window: the window's view and the command
// line hand a chart kind its data and draw the same chart.
class CChart : public QCustomPlot
{
    Q_OBJECT
public:
    explicit CChart(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;

    // Draws the chart as it is shown - what is plotted, the legend, the
    // title, the axes - on the painter's page, without `hiddenLayer` (the
    // window's tracking line, which belongs to the mouse and not to the
    // paper). The chart keeps its shape and is scaled to fill the page's
    // width, or its height when that is the tighter, centred across.
    void paintOnPage(QPainter& painter, QCPLayer* hiddenLayer = nullptr);
    // The same into `target`, a rectangle in the painter's coordinates (a
    // box of a printed report): the chart keeps its shape, scaled to fill
    // the box's width or its height when that is the tighter, centred
    // across and placed at the box's top.
    void paintInRect(QPainter& painter, const QRectF& target, QCPLayer* hiddenLayer = nullptr);

    // Writes the chart at its size on screen as a PNG image, or as a PDF
    // file of one page of that size titled with the chart's title, through
    // a temporary file renamed into place; false when it could not be
    // written (an old file stays as it was).
    bool saveImage(const QString& path, bool pdf);

protected:
    // Fits what depends on the chart's width: the legend as wide as its
    // longest name, but never more than half the chart (a long name is cut
    // rather than squeezing the plot). Runs on every resize; a chart kind
    // adds what its axes need.
    virtual void fitToWidth();
    void resizeEvent(QResizeEvent* event) override;

private:
    QCPTextElement* titleElement = nullptr;
};
