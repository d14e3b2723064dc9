#include "curves/CurvePrint.h"

#include <qcustomplot.h>

#include <QPainter>
#include <QPicture>

#include <algorithm>

namespace curveprint {

void paintChart(QCustomPlot& plot, QCPLayer* hiddenLayer, QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    if (!device)
        return;
    const int width = std::max(1, plot.width());
    const int height = std::max(1, plot.height());

    // The chart is recorded as drawing commands, not pixels, so lines and
    // text stay sharp at the printer's resolution. QCustomPlot draws only
    // through a painter of its own kind, which cannot take over the job's
    // painter; the recording bridges the two.
    QPicture picture;
    {
        const bool layerShown = hiddenLayer && hiddenLayer->visible();
        if (layerShown)
            hiddenLayer->setVisible(false);
        QCPPainter recorder(&picture);
        recorder.setMode(QCPPainter::pmVectorized);
        recorder.setMode(QCPPainter::pmNoCaching);
        plot.toPainter(&recorder, width, height);
        recorder.end();
        if (layerShown)
            hiddenLayer->setVisible(true);
    }

    const double scale = std::min(device->width() / double(width), device->height() / double(height));
    painter.save();
    painter.translate((device->width() - width * scale) / 2, 0);
    // A picture plays back at its own resolution's size in inches, already
    // scaled by the device's resolution over the picture's.
    painter.scale(scale * picture.logicalDpiX() / device->logicalDpiX(),
                  scale * picture.logicalDpiY() / device->logicalDpiY());
    painter.drawPicture(0, 0, picture);
    painter.restore();
}

} // namespace curveprint
