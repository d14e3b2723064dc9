#pragma once
#include <QObject>
#include <QPointF>

class QCPItemStraightLine;
class QCPItemTracer;
class QCPLayer;
class QCustomPlot;

// The tracking line and point marker of the curve chart. The line follows
// the mouse to the nearest drawn point; the marker sits on that point of
// the curve under the mouse. Both live on a buffered layer of their own,
// so a mouse move redraws that layer only and never the curves. Points
// are found by arithmetic on the x coordinate (point i lies at x = i *
// step) and curves by looking at the few points under the mouse, never
// by walking a whole curve.
class CCurveTracker : public QObject
{
    Q_OBJECT
public:
    // Makes the layer and the items on `plot` and follows its mouse.
    explicit CCurveTracker(QCustomPlot* plot);

    // The points of the curves now drawn: `count` per curve, at x = i *
    // `step`. Hides the line.
    void setPoints(int count, int step);
    int pointCount() const { return count; }
    int step() const { return pointStep; }

    // The point nearest to x; exactly midway between two points, the later.
    // -1 when there are no points.
    int pointNear(double x) const;
    // The shown curve (graph index) within the selection tolerance of the
    // pixel, the nearest when several are; -1 for none.
    int curveAt(const QPointF& pixel) const;

    // What a mouse move at `pixel` does: outside the plot area the line
    // goes; inside, it moves to the nearest point and the marker onto the
    // curve under the mouse.
    void trackAt(const QPointF& pixel);
    void hide();

    // The tracked point and curve, -1 for none; the line's x, -1.0 while
    // no line is drawn.
    int point() const { return trackedPoint; }
    int curve() const { return trackedCurve; }
    double lineX() const;
    QCPLayer* layer() const { return trackingLayer; }

signals:
    // After every change of the tracked point or curve; point -1 when the
    // line went.
    void moved(int point, int curve);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show(int newPoint, int newCurve);
    double distanceToCurve(int graph, const QPointF& pixel) const;

    QCustomPlot* plot;
    QCPLayer* trackingLayer = nullptr;
    QCPItemStraightLine* line = nullptr;
    QCPItemTracer* marker = nullptr;
    int count = 0;
    int pointStep = 1;
    int trackedPoint = -1;
    int trackedCurve = -1;
};
