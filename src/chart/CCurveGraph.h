#pragma once
#include <qcustomplot.h>

// A curve of the history chart. Where a pixel column of the plot holds two
// or more points, it draws the column's lowest and highest value and
// nothing between: the line covers exactly the band the points span there,
// so a single spike stays visible however long the page. The order of the
// two is the one that joins the neighbouring columns with the shortest
// stroke. QCustomPlot's own thinning keeps four points a column; two halve
// what a pan of a long page has to draw, which on a page of 100000 dense
// rows is most of the pan's cost.
class CCurveGraph : public QCPGraph
{
    Q_OBJECT
public:
    CCurveGraph(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {}

protected:
    void getOptimizedLineData(QVector<QCPGraphData>* lineData, const QCPGraphDataContainer::const_iterator& begin,
                              const QCPGraphDataContainer::const_iterator& end) const override;
};
