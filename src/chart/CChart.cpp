#include "chart/CChart.h"

#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QSaveFile>

#include <algorithm>

namespace {

// Pixels between the legend's frame and the chart's right edge: flush with
// the edge, a saved image cut the frame off.
constexpr int legendRightMargin = 8;

} // namespace

CChart::CChart(QWidget* parent) : QCustomPlot(parent)
{
    plotLayout()->insertRow(0);
    QFont titleFont = font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    titleFont.setBold(true);
    titleElement = new QCPTextElement(this, QString(), titleFont);
    plotLayout()->addElement(0, 0, titleElement);

    auto* legendColumn = new QCPLayoutGrid;
    legendColumn->setMargins(QMargins(0, 0, legendRightMargin, 0));
    plotLayout()->addElement(1, 1, legendColumn);
    axisRect()->insetLayout()->take(legend);
    legendColumn->addElement(0, 0, legend);
    legendColumn->addElement(1, 0, new QCPLayoutElement(this));
    legendColumn->setRowStretchFactor(0, 0.001);
    legendColumn->setRowStretchFactor(1, 1);
    plotLayout()->setColumnStretchFactor(1, 0.001);
    legend->setVisible(true);
    // Its limits count its margins, so half the chart is half the chart.
    legend->setSizeConstraintRect(QCPLayoutElement::scrOuterRect);
    setAutoAddPlottableToLegend(false);
}

void CChart::setTitle(const QString& title)
{
    titleElement->setText(title);
}

QString CChart::title() const
{
    return titleElement->text();
}

void CChart::fitToWidth()
{
    legend->setMinimumSize(0, 0);
    legend->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const int half = width() / 2;
    const int legendWidth = std::max(1, std::min(legend->minimumOuterSizeHint().width(), half));
    legend->setMinimumSize(legendWidth, 0);
    legend->setMaximumSize(legendWidth, QWIDGETSIZE_MAX);
}

void CChart::resizeEvent(QResizeEvent* event)
{
    fitToWidth();
    QCustomPlot::resizeEvent(event);
}

void CChart::paintOnPage(QPainter& painter, QCPLayer* hiddenLayer)
{
    if (const QPaintDevice* device = painter.device())
        paintInRect(painter, QRectF(0, 0, device->width(), device->height()), hiddenLayer);
}

void CChart::paintInRect(QPainter& painter, const QRectF& target, QCPLayer* hiddenLayer)
{
    const QPaintDevice* device = painter.device();
    if (!device || target.isEmpty())
        return;
    const int chartWidth = std::max(1, width());
    const int chartHeight = std::max(1, height());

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
        toPainter(&recorder, chartWidth, chartHeight);
        recorder.end();
        if (layerShown)
            hiddenLayer->setVisible(true);
    }

    const double scale = std::min(target.width() / chartWidth, target.height() / chartHeight);
    painter.save();
    painter.translate(target.left() + (target.width() - chartWidth * scale) / 2, target.top());
    // A picture plays back at its own resolution's size in inches, already
    // scaled by the device's resolution over the picture's.
    painter.scale(scale * picture.logicalDpiX() / device->logicalDpiX(),
                  scale * picture.logicalDpiY() / device->logicalDpiY());
    painter.drawPicture(0, 0, picture);
    painter.restore();
}

bool CChart::saveImage(const QString& path, bool pdf)
{
    const int chartWidth = std::max(1, width());
    const int chartHeight = std::max(1, height());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (pdf) {
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("Vantrel"));
        writer.setTitle(title());
        // One point per pixel of the chart on a page of the chart's size.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QSizeF(chartWidth, chartHeight), QPageSize::Point, QString(),
                                     QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QCPPainter painter(&writer);
        painter.setMode(QCPPainter::pmVectorized);
        painter.setMode(QCPPainter::pmNoCaching);
        toPainter(&painter, chartWidth, chartHeight);
        if (!painter.end()) {
            file.cancelWriting();
            return false;
        }
    } else if (!toPixmap(chartWidth, chartHeight).save(&file, "PNG")) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
