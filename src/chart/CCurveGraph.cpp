#include "chart/CCurveGraph.h"

#include <cmath>

void CCurveGraph::getOptimizedLineData(QVector<QCPGraphData>* lineData,
                                       const QCPGraphDataContainer::const_iterator& begin,
                                       const QCPGraphDataContainer::const_iterator& end) const
{
    QCPAxis* keys = keyAxis();
    const int count = int(end - begin);
    if (!lineData || !keys || count < 2 || keys->rangeReversed() || keys->scaleType() != QCPAxis::stLinear) {
        QCPGraph::getOptimizedLineData(lineData, begin, end);
        return;
    }
    const double span = std::abs(keys->coordToPixel((end - 1)->key) - keys->coordToPixel(begin->key));
    // Fewer than two points a column: every point is drawn.
    if (count < 2 * span + 2) {
        QCPGraph::getOptimizedLineData(lineData, begin, end);
        return;
    }
    lineData->clear();
    lineData->reserve(int(2 * span) + 4);
    // Column boundaries in key coordinates, so the loop compares keys and
    // maps no point to a pixel.
    double column = std::floor(keys->coordToPixel(begin->key));
    double columnEnd = keys->pixelToCoord(column + 1);
    auto low = begin;
    auto high = begin;
    const auto flush = [&] {
        if (low == high) {
            lineData->append(*low);
            return;
        }
        // Start the column at whichever end lies nearer to where the line
        // stands, so the stroke that joins two columns stays short.
        const bool lowFirst =
            lineData->isEmpty() || std::abs(lineData->back().value - low->value) <= std::abs(lineData->back().value - high->value);
        lineData->append(lowFirst ? *low : *high);
        lineData->append(lowFirst ? *high : *low);
    };
    for (auto it = begin + 1; it != end; ++it) {
        if (it->key >= columnEnd) {
            flush();
            column = std::floor(keys->coordToPixel(it->key));
            columnEnd = keys->pixelToCoord(column + 1);
            low = high = it;
            continue;
        }
        if (it->value < low->value)
            low = it;
        else if (it->value > high->value)
            high = it;
    }
    flush();
}
