/*
 * Draws a tracking line and a point marker over a QCustomPlot chart as the mouse moves. setPoints
 * gives the number of points and the x distance between them. trackAt turns the mouse's x into the
 * nearest point index and asks curveAt for the visible graph closest to the mouse, within the
 * plot's selection tolerance. show moves the line and the marker, redraws only the tracking layer
 * and emits moved; hide clears both and emits moved(-1, -1), which also happens when the mouse
 * leaves the plot.
 */
#include "curves/CCurveTracker.h"

#include <qcustomplot.h>

#include <QEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Pixel distance from p to segment ab. t is p's projection onto ab, clamped to 0..1, so beyond
// either end the distance is measured to that end; a zero-length segment gives the distance to a.
// For example, p (5,3), a (0,0) and b (10,0) give t 0.5 and a distance of 3.
double segmentDistance(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF ab = b - a;
    const double lengthSquared = QPointF::dotProduct(ab, ab);
    double t = lengthSquared > 0 ? QPointF::dotProduct(p - a, ab) / lengthSquared : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF d = p - (a + t * ab);
    return std::hypot(d.x(), d.y());
}

} // namespace

CCurveTracker::CCurveTracker(QCustomPlot* parentPlot) : QObject(parentPlot), plot(parentPlot)
{
    // Above the curves and the legend, with a paint buffer of its own.
    plot->addLayer(QStringLiteral("tracking"), plot->layer(QStringLiteral("overlay")), QCustomPlot::limBelow);
    trackingLayer = plot->layer(QStringLiteral("tracking"));
    trackingLayer->setMode(QCPLayer::lmBuffered);

    line = new QCPItemStraightLine(plot);
    line->setLayer(trackingLayer);
    line->setPen(QPen(QColor(255, 0, 0), 1, Qt::DashLine));
    line->setSelectable(false);
    line->point1->setCoords(0, 0);
    line->point2->setCoords(0, 1);
    line->setVisible(false);

    // Placed by coordinates, not bound to a graph: the graphs are made anew
    // with every page, and a tracer bound to a deleted graph would crash.
    marker = new QCPItemTracer(plot);
    marker->setLayer(trackingLayer);
    marker->setStyle(QCPItemTracer::tsCircle);
    marker->setSize(10);
    marker->setSelectable(false);
    marker->setVisible(false);

    plot->setMouseTracking(true);
    connect(plot, &QCustomPlot::mouseMove, this, [this](QMouseEvent* event) { trackAt(event->position()); });
    plot->installEventFilter(this);
}

void CCurveTracker::setPoints(int pointCount, int step)
{
    // A negative count becomes 0 and a step below 1 becomes 1; the old tracked point no longer
    // fits the new points, so it is hidden.
    count = std::max(0, pointCount);
    pointStep = std::max(1, step);
    hide();
}

int CCurveTracker::pointNear(double x) const
{
    if (count <= 0 || !std::isfinite(x))
        return -1;
    // Rounds to the nearest point and clamps into range. With step 5 and 100 points, x 12.4 gives
    // 2.48 and then point 2, and x 700 gives point 99.
    const double position = std::floor(x / pointStep + 0.5);
    return int(std::clamp(position, 0.0, double(count - 1)));
}

double CCurveTracker::distanceToCurve(int index, const QPointF& pixel) const
{
    const QCPGraph* graph = plot->graph(index);
    const auto& data = *graph->data();
    // Only the points that both the tracker and the graph have are checked.
    const int points = std::min(count, data.size());
    if (points <= 0)
        return std::numeric_limits<double>::infinity();
    QCPAxis* keyAxis = graph->keyAxis();
    QCPAxis* valueAxis = graph->valueAxis();
    const double tolerance = plot->selectionTolerance();
    // The points drawn within the tolerance left and right of the mouse,
    // and one more on each side for the segments that cross into it.
    double from = keyAxis->pixelToCoord(pixel.x() - tolerance) / pointStep;
    double to = keyAxis->pixelToCoord(pixel.x() + tolerance) / pointStep;
    if (from > to)
        std::swap(from, to);
    // floor and ceil widen the range to the neighbouring points, clamped to the data.
    const int first = int(std::clamp(std::floor(from), 0.0, double(points - 1)));
    const int last = int(std::clamp(std::ceil(to), 0.0, double(points - 1)));
    const auto at = [&](int i) {
        return QPointF(keyAxis->coordToPixel(double(i) * pointStep),
                       valueAxis->coordToPixel(data.at(i)->value));
    };
    QPointF previous = at(first);
    // A single point still gives a distance, measured to that point.
    double nearest = std::hypot(pixel.x() - previous.x(), pixel.y() - previous.y());
    for (int i = first + 1; i <= last; ++i) {
        const QPointF next = at(i);
        nearest = std::min(nearest, segmentDistance(pixel, previous, next));
        previous = next;
    }
    return nearest;
}

int CCurveTracker::curveAt(const QPointF& pixel) const
{
    int best = -1;
    // Starts at the tolerance, so a curve farther away never counts; on equal distances the later
    // graph wins, because the test is <=.
    double bestDistance = plot->selectionTolerance();
    for (int i = 0; i < plot->graphCount(); ++i) {
        if (!plot->graph(i)->visible())
            continue;
        const double distance = distanceToCurve(i, pixel);
        if (distance <= bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

void CCurveTracker::trackAt(const QPointF& pixel)
{
    QCPAxisRect* area = plot->axisRect();
    // Outside the axis rect, or with no points, the line is hidden rather than clamped to an edge.
    if (!area || count <= 0 || !area->rect().contains(pixel.toPoint())) {
        hide();
        return;
    }
    show(pointNear(area->axis(QCPAxis::atBottom)->pixelToCoord(pixel.x())), curveAt(pixel));
}

void CCurveTracker::show(int newPoint, int newCurve)
{
    // An unchanged point and curve skip the replot and the signal, so small mouse moves within one
    // point cost nothing.
    if (newPoint == trackedPoint && newCurve == trackedCurve)
        return;
    trackedPoint = newPoint;
    trackedCurve = newCurve;
    const double x = double(newPoint) * pointStep;
    line->point1->setCoords(x, 0);
    line->point2->setCoords(x, 1);
    line->setVisible(newPoint >= 0);
    // The marker is shown only when the curve has that point; a curve with fewer points leaves it
    // hidden.
    if (newCurve >= 0 && newPoint >= 0 && newPoint < plot->graph(newCurve)->data()->size()) {
        const QCPGraph* graph = plot->graph(newCurve);
        marker->position->setCoords(x, graph->data()->at(newPoint)->value);
        marker->setPen(QPen(graph->pen().color()));
        marker->setBrush(graph->pen().color());
        marker->setVisible(true);
    } else {
        marker->setVisible(false);
    }
    // Only the buffered tracking layer is redrawn, not the curves below it.
    trackingLayer->replot();
    emit moved(trackedPoint, trackedCurve);
}

void CCurveTracker::hide()
{
    // Already hidden: no replot and no second moved(-1, -1).
    if (trackedPoint < 0 && trackedCurve < 0 && !line->visible())
        return;
    trackedPoint = -1;
    trackedCurve = -1;
    line->setVisible(false);
    marker->setVisible(false);
    trackingLayer->replot();
    emit moved(-1, -1);
}

double CCurveTracker::lineX() const
{
    // -1 while nothing is tracked.
    return trackedPoint >= 0 ? double(trackedPoint) * pointStep : -1.0;
}

bool CCurveTracker::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only watched, never consumed.
    if (watched == plot && event->type() == QEvent::Leave)
        hide();
    return QObject::eventFilter(watched, event);
}
