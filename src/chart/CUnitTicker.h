#pragma once
#include <qcustomplot.h>

// Ticks of the value axis for a fixed range: one tick per unit of the
// curve settings, exactly, however short the axis (QCustomPlot's own fixed
// ticker, left to itself, draws a multiple of the unit once the ticks
// outnumber what it guesses the axis has room for). Only a unit that would
// ask for more than `maxTicks` ticks is drawn in multiples of itself.
//
// Every tick is drawn; the labels of ticks too close to read are left
// empty, so labels stand at least `labelSpacing` pixels apart, on multiples
// of 1, 2, 5, 10, 20, … units.
class CUnitTicker : public QCPAxisTickerFixed
{
public:
    CUnitTicker(double unit, int maxTicks, const QCPAxis* axis);

    void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                  QVector<double>& ticks, QVector<double>* subTicks, QVector<QString>* tickLabels) override;

    // Every n-th tick carries a label where ticks lie `tickDistance`
    // pixels apart: the smallest n of 1, 2, 5, 10, 20, 50, … that puts
    // labels at least `labelSpacing` pixels apart.
    static int labelEvery(double tickDistance, double labelSpacing);

    static constexpr double labelSpacing = 18.0;

private:
    const QCPAxis* valueAxis;
};
