#pragma once
#include "print/AnalysisReport.h"
#include "print/CAnalysisReportLayout.h"

#include <QFont>
#include <QRect>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

// Draws the printed report of an analysis (AnalysisReport), one printed
// page at a time: the title and its rule, the summary, the figures table,
// the chart in a box across the page, the lists as ruled tables continued
// over as many pages as they need, and the footer with the page number.
// The chart is drawn by the caller into the box it is given, so this
// knows no chart and no document: the analysis view draws its chart there,
// vantrel-cli one of its own.
class CAnalysisReportPainter
{
public:
    // Draws the chart into `box` (in the painter's coordinates).
    using ChartDrawer = std::function<void(QPainter& painter, const QRectF& box)>;

    // Measures the texts in the report font on the painter's device and
    // lays the report out for its page. False when the report has no title.
    bool begin(const QPainter& painter, AnalysisReport report);
    int pageCount() const { return placed ? placed->pageCount() : 0; }
    const CAnalysisReportLayout* layout() const { return placed ? &*placed : nullptr; }

    // The chart's box in report units (1/600 inch), for a chart laid out
    // at the box's shape before it is drawn.
    QSize chartBoxSize() const { return QSize(bodyWidth, chartHeight); }
    // The page (from 1) the chart prints on.
    int chartPage() const;

    // Draws page p of `pages`; `chart` draws the chart when the page holds it.
    void paintPage(QPainter& painter, int p, int pages, const ChartDrawer& chart) const;

private:
    // What an item of the flow is.
    struct Entry {
        enum Kind { Title, Summary, Note, Gap, TableTitle, Header, Row, Empty, Chart } kind = Gap;
        int table = -1; // -1 the figures table, else a list
        int row = -1;
    };
    const AnalysisTable& tableOf(int table) const;
    void addTable(int table, std::vector<CAnalysisReportLayout::Item>& items);
    void paintEntry(QPainter& painter, const Entry& entry, int top, const ChartDrawer& chart) const;
    void paintRow(QPainter& painter, int table, const QStringList& cells, int top, bool header, bool marked) const;

    AnalysisReport report;
    QFont font;
    QFont boldFont;
    QFont titleFont;
    int lineHeight = 0;
    int ascent = 0;
    int bodyWidth = 0;
    int pageHeight = 0;
    int chartHeight = 0;
    std::vector<Entry> entries;
    // Per table (the figures first, then the lists) the width of each column.
    std::vector<std::vector<int>> columnWidths;
    std::optional<CAnalysisReportLayout> placed;
};
