/*
 * Turns an AnalysisReport into printed pages. begin measures every column in the report fonts on
 * the painter's device, then builds two parallel lists, an Entry saying what each item is and a
 * layout Item with its height, and lets CAnalysisReportLayout place them. paintPage then walks the
 * placements of one page and draws each entry at the top the layout gave it, with the chart
 * delegated to the caller's ChartDrawer. begin must run before paintPage, chartPage or
 * chartBoxSize give anything.
 */
#include "print/CAnalysisReportPainter.h"

#include "print/PrintUnits.h"
#include "i18n/LangFormat.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Left and right of the body, as the printed record report.
constexpr int margin = 70;
// Heights and widths here are in report units, as set by printunits::scaleToUnits.
constexpr int titleTop = 200;
constexpr int footerFromBottom = 350;
// Room inside a cell either side of its text.
constexpr int cellPadding = 40;
// The narrowest an elastic column (an alarm's text) is made on narrow paper.
constexpr int narrowestElastic = 600;
constexpr int ruleWidth = 3;
const QColor headerShade(0xe8, 0xe8, 0xe8);
const QColor ruleGrey(0x90, 0x90, 0x90);

// Rounded up, so a column measured with this is never a fraction too narrow for its text.
int textWidth(const QFontMetricsF& metrics, const QString& text)
{
    return int(std::ceil(metrics.horizontalAdvance(text)));
}

// The report font at `points`; bold where asked.
QFont sized(int points, bool bold)
{
    // A point is 1/72 inch, so points * PerInch / 72 turns the point size into report units.
    QFont font = printunits::reportFont();
    font.setPixelSize(points * printunits::PerInch / 72);
    font.setBold(bold);
    return font;
}

} // namespace

// -1 is the figures table; any other value indexes the lists unchecked.
const AnalysisTable& CAnalysisReportPainter::tableOf(int table) const
{
    return table < 0 ? report.figures : report.lists[size_t(table)];
}

bool CAnalysisReportPainter::begin(const QPainter& painter, AnalysisReport from)
{
    // State is cleared first, so a failed begin leaves pageCount at 0 and paintPage drawing
    // nothing.
    placed.reset();
    entries.clear();
    columnWidths.clear();
    report = std::move(from);
    if (report.title.isEmpty() || !painter.device())
        return false;
    font = sized(10, false);
    boldFont = sized(10, true);
    titleFont = sized(14, true);
    const QFontMetricsF metrics(font, painter.device());
    const QFontMetricsF boldMetrics(boldFont, painter.device());
    lineHeight = int(std::ceil(metrics.height() * 1.45));
    ascent = int(std::ceil(metrics.ascent()));
    const QSize page = printunits::pageSize(*painter.device());
    bodyWidth = std::max(1, page.width() - 2 * margin);
    pageHeight = page.height();
    // The body ends half a line above the footer's line.
    const int bottom = pageHeight - footerFromBottom - lineHeight / 2;
    const int top = titleTop;
    // The chart as wide as the body and at most half as high, and never
    // more than half the body's height.
    chartHeight = std::max(lineHeight, std::min(bodyWidth / 2, (bottom - top) / 2));

    // Every column as wide as its widest text (bold where it may print
    // bold); an elastic column takes what the body has left, and gives up
    // room on paper too narrow for the others.
    for (int t = -1; t < int(report.lists.size()); ++t) {
        const AnalysisTable& table = tableOf(t);
        std::vector<int> widths;
        for (int c = 0; c < table.columns.size(); ++c) {
            // Headers print bold, so their names are measured bold.
            int w = textWidth(boldMetrics, table.columns[c]);
            for (size_t r = 0; r < table.rows.size(); ++r) {
                const bool bold = r < table.marked.size() && table.marked[r];
                w = std::max(w, textWidth(bold ? boldMetrics : metrics, table.rows[r].value(c)));
            }
            widths.push_back(w + 2 * cellPadding);
        }
        const int total = std::accumulate(widths.begin(), widths.end(), 0);
        if (table.elasticColumn >= 0 && table.elasticColumn < int(widths.size())) {
            int& elastic = widths[size_t(table.elasticColumn)];
            // Example with bodyWidth 4000: an elastic column of 3000 in a table totalling 5000
            // becomes max(600, 2000) = 2000, so the table fills the body exactly. At a total of
            // 7000 it becomes max(600, 0) = 600. At a total of 3000 it grows to 4000. A column
            // already narrower than 600 is never shrunk below its own width.
            elastic = std::max(std::min(elastic, narrowestElastic), elastic + bodyWidth - total);
        }
        columnWidths.push_back(std::move(widths));
    }

    std::vector<CAnalysisReportLayout::Item> items;
    // entries and items grow together, so a layout item index is also the index of its Entry.
    const auto add = [&](Entry entry, int height, bool keepWithNext = false, int header = -1) {
        entries.push_back(entry);
        items.push_back({height, keepWithNext, header});
    };
    // Two lines high, which leaves room for the rule drawn one and a half lines down.
    add({Entry::Title}, lineHeight * 2);
    for (size_t i = 0; i < report.summary.size(); ++i)
        add({Entry::Summary, -1, int(i)}, lineHeight);
    if (!report.note.isEmpty())
        add({Entry::Note}, lineHeight);
    add({Entry::Gap}, lineHeight / 2);
    addTable(-1, items);
    add({Entry::Gap}, lineHeight / 2);
    add({Entry::Chart}, chartHeight);
    for (int t = 0; t < int(report.lists.size()); ++t) {
        add({Entry::Gap}, lineHeight / 2);
        addTable(t, items);
    }
    // Placed.item indices returned by the layout index `entries`.
    placed.emplace(std::move(items), top, bottom);
    return true;
}

// The title keeps with the header and the header keeps with the next item, so the title, the
// header and the first row (or the empty text) move to a new page together.
void CAnalysisReportPainter::addTable(int table, std::vector<CAnalysisReportLayout::Item>& items)
{
    const AnalysisTable& t = tableOf(table);
    if (!t.title.isEmpty()) {
        entries.push_back({Entry::TableTitle, table});
        items.push_back({int(lineHeight * 1.3), true, -1});
    }
    // The header's index is taken before it is pushed. Every row refers to it, so a page a row
    // begins repeats it.
    const int header = int(items.size());
    entries.push_back({Entry::Header, table});
    items.push_back({lineHeight, true, -1});
    if (t.rows.empty()) {
        entries.push_back({Entry::Empty, table});
        items.push_back({lineHeight, false, -1});
        return;
    }
    for (size_t r = 0; r < t.rows.size(); ++r) {
        entries.push_back({Entry::Row, table, int(r)});
        items.push_back({lineHeight, false, header});
    }
}

// Scans page by page; 0 when nothing is laid out or no page holds the chart.
int CAnalysisReportPainter::chartPage() const
{
    if (!placed)
        return 0;
    for (int p = 1; p <= placed->pageCount(); ++p)
        for (const CAnalysisReportLayout::Placed& item : placed->page(p))
            if (entries[size_t(item.item)].kind == Entry::Chart)
                return p;
    return 0;
}

void CAnalysisReportPainter::paintPage(QPainter& painter, int p, int pages, const ChartDrawer& chart) const
{
    if (!placed || p < 1 || p > placed->pageCount())
        return;
    // save and restore keep the unit scaling and fonts from leaking into the caller's painter.
    painter.save();
    printunits::scaleToUnits(painter);
    painter.setBrush(Qt::NoBrush);
    for (const CAnalysisReportLayout::Placed& item : placed->page(p))
        paintEntry(painter, entries[size_t(item.item)], item.top, chart);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QString footer = formatLangText(report.footerFormat, {p, pages});
    const QFontMetricsF metrics(font, painter.device());
    // The footer is right-aligned on the body's right edge, with its top at footerFromBottom above
    // the page's foot.
    painter.drawText(QPointF(margin + bodyWidth - textWidth(metrics, footer), pageHeight - footerFromBottom + ascent),
                     footer);
    painter.restore();
}

void CAnalysisReportPainter::paintEntry(QPainter& painter, const Entry& entry, int top, const ChartDrawer& chart) const
{
    painter.setPen(Qt::black);
    switch (entry.kind) {
    case Entry::Title: {
        painter.setFont(titleFont);
        const QFontMetricsF metrics(titleFont, painter.device());
        // The title is cut short with an ellipsis rather than run past the body.
        painter.drawText(QPointF(margin, top + metrics.ascent()),
                         metrics.elidedText(report.title, Qt::ElideRight, bodyWidth));
        painter.setPen(QPen(Qt::black, ruleWidth));
        const int ruleY = top + lineHeight * 3 / 2;
        painter.drawLine(margin, ruleY, margin + bodyWidth, ruleY);
        return;
    }
    case Entry::Summary: {
        const auto& [label, value] = report.summary[size_t(entry.row)];
        painter.setFont(boldFont);
        const QFontMetricsF bold(boldFont, painter.device());
        painter.drawText(QPointF(margin, top + ascent), label + QStringLiteral(":"));
        painter.setFont(font);
        // The value starts after the bold label, its colon and two spaces.
        painter.drawText(QPointF(margin + textWidth(bold, label + QStringLiteral(":  ")), top + ascent), value);
        return;
    }
    case Entry::Note:
        painter.setFont(font);
        painter.drawText(QPointF(margin, top + ascent), report.note);
        return;
    case Entry::TableTitle:
        painter.setFont(boldFont);
        // The table title's item is 1.3 lines high, and its text sits 0.3 line down to leave space
        // above it.
        painter.drawText(QPointF(margin, top + lineHeight * 3 / 10 + ascent), tableOf(entry.table).title);
        return;
    case Entry::Header:
        paintRow(painter, entry.table, tableOf(entry.table).columns, top, true, false);
        return;
    case Entry::Row: {
        const AnalysisTable& table = tableOf(entry.table);
        const size_t r = size_t(entry.row);
        paintRow(painter, entry.table, table.rows[r], top, false, r < table.marked.size() && table.marked[r]);
        return;
    }
    case Entry::Empty:
        painter.setFont(font);
        // Puts the text about a third of the way into the room left under the ascent.
        painter.drawText(QPointF(margin + cellPadding, top + (lineHeight - ascent) / 3 + ascent),
                         report.emptyList);
        return;
    case Entry::Chart:
        // Without a drawer the chart's box is left blank but still takes its height.
        if (chart)
            chart(painter, QRectF(margin, top, bodyWidth, chartHeight));
        return;
    case Entry::Gap:
        return;
    }
}

void CAnalysisReportPainter::paintRow(QPainter& painter, int table, const QStringList& cells, int top, bool header,
                                      bool marked) const
{
    const AnalysisTable& t = tableOf(table);
    // columnWidths holds the figures table first, so table -1 is at index 0 and list t at t + 1.
    const std::vector<int>& widths = columnWidths[size_t(table + 1)];
    const int width = std::accumulate(widths.begin(), widths.end(), 0);
    if (header)
        painter.fillRect(QRect(margin, top, width, lineHeight), headerShade);
    const QFont& cellFont = header || marked ? boldFont : font;
    painter.setFont(cellFont);
    const QFontMetricsF metrics(cellFont, painter.device());
    // Centres the font's height within the line and puts the baseline at the font's ascent below
    // that.
    const int baseline = top + (lineHeight - int(std::ceil(metrics.height()))) / 2 + int(std::ceil(metrics.ascent()));
    int x = margin;
    painter.setPen(Qt::black);
    for (size_t c = 0; c < widths.size(); ++c) {
        const int inner = std::max(1, widths[c] - 2 * cellPadding);
        const QString text = metrics.elidedText(cells.value(int(c)), Qt::ElideRight, inner);
        const int w = textWidth(metrics, text);
        // Number cells are right-aligned against the inner edge. Header names always start at the
        // left padding.
        const int left = t.isNumberColumn(int(c)) && !header ? x + cellPadding + inner - w : x + cellPadding;
        painter.drawText(QPointF(left, baseline), text);
        x += widths[c];
    }
    // A header is ruled in black above and below; a row gets only a grey rule under it.
    painter.setPen(QPen(header ? Qt::black : ruleGrey, ruleWidth));
    painter.drawLine(margin, top + lineHeight, margin + width, top + lineHeight);
    if (header)
        painter.drawLine(margin, top, margin + width, top);
}
