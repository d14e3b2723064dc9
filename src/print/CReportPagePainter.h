#pragma once
#include "print/CReportPrintLayout.h"
#include "print/ReportPrintSource.h"

#include <QFont>

#include <optional>
#include <vector>

class QPainter;

// Draws the printed report, one printed page at a time, as
// CReportPrintLayout places it: the title and its rule, the footer with
// the page number, the ruled table with its header, the key and time
// columns and the value columns of the page, and the rows of its block of
// lines. A job calls begin once and paintPage for every page.
class CReportPagePainter
{
public:
    // Measures the column names and every cell in the report font on the
    // painter's device and lays the report out for its page, each column
    // as wide as its widest text. False, and nothing laid out,
    // when the source has nothing to print (no title, no rows, fewer than
    // three columns).
    bool begin(const QPainter& painter, const ReportPrintSource& source);

    // The layout of the job begun; null before begin or after a failed one.
    const CReportPrintLayout* layout() const { return placed ? &*placed : nullptr; }
    int pageCount() const { return placed ? placed->pageCount() : 0; }

    // Draws printed page p of `pageCount` (the footer's "of N"). Nothing
    // is drawn unless begin laid out a printable report.
    void paintPage(QPainter& painter, int p, int pageCount) const;

private:
    ReportPrintSource source;
    std::vector<int> valueColumns;
    QFont font;
    std::optional<CReportPrintLayout> placed;
};
