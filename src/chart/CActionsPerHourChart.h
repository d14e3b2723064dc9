#pragma once
#include "chart/CChart.h"

#include <QPoint>

#include <vector>

// The actions of an operation log per hour of the local day, as 24 bars:
// when the operators work on the panel. It knows no document: the
// analysis view hands it the counts of OperationLogFigures.
class CActionsPerHourChart : public CChart
{
    Q_OBJECT
public:
    explicit CActionsPerHourChart(QWidget* parent = nullptr);

    void setCounts(const std::vector<qint64>& perHour, const QString& title);
    // The hour (0 to 23) of the bar under `position` in widget pixels, or -1.
    int hourAt(const QPoint& position) const;

private:
    QCPBars* bars = nullptr;
};
