#pragma once
#include <QStringList>

#include <qcustomplot.h>

// Ticks of the time axis. The axis counts page positions, so ticks fall on
// whole positions and each is labelled with the record time of its row: a
// page of 100000 rows gets a dozen labels, never one per point. A label
// puts the date above the time of day, which keeps it narrow enough for
// the labels to stand side by side.
class CTimeLabelTicker : public QCPAxisTicker
{
public:
    // The record time of every row of the page, by position.
    void setTimes(const QStringList& rowTimes) { times = rowTimes; }
    const QStringList& rowTimes() const { return times; }

    // The label of a row's time text: "2026-01-01 08:00:00" becomes
    // "2026-01-01\n08:00:00".
    static QString labelFor(const QString& time);

protected:
    double getTickStep(const QCPRange& range) override;
    int getSubTickCount(double tickStep) override;
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;

private:
    QStringList times;
};
