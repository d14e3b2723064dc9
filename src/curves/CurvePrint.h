#pragma once
class QCPLayer;
class QCustomPlot;
class QPainter;

namespace curveprint {

// Draws `plot` as it is shown - its curves, legend, title, value range and
// the emphasised curve - on the painter's page, without `hiddenLayer` (the
// tracking line, which belongs to the mouse and not to the paper). The
// chart keeps its shape on screen and is scaled to fill the printable
// area's width, or its height when that is the tighter, centred across.
void paintChart(QCustomPlot& plot, QCPLayer* hiddenLayer, QPainter& painter);

} // namespace curveprint
