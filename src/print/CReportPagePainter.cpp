#include "print/CReportPagePainter.h"

#include "print/PrintUnits.h"
#include "i18n/LangFormat.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Rules a little heavier than a printer's single dot (1/600 inch), which
// many printers drop and screens show as a broken line.
constexpr int ruleWidth = 3;

int textWidth(const QFontMetricsF& metrics, const QString& text)
{
    return int(std::ceil(metrics.horizontalAdvance(text)));
}

} // namespace

bool CReportPagePainter::begin(const QPainter& painter, const ReportPrintSource& from)
{
    placed.reset();
    source = from;
    valueColumns.clear();
    if (!source.hasData() || !painter.device())
        return false;
    valueColumns = source.valueColumns();
    font = printunits::reportFont();
    // Texts are measured in the font they print in, so a column is as wide
    // on paper as the layout made it. Every row of the job counts, not only
    // those of one printed page: a column keeps its width from page to page.
    const QFontMetricsF metrics(font, painter.device());
    const auto widest = [&](int column) {
        int w = textWidth(metrics, source.columns()[column]);
        for (int row = 0; row < source.rowCount(); ++row)
            w = std::max(w, textWidth(metrics, source.cell(row, column)));
        return w;
    };
    std::vector<int> valueWidths;
    for (int c : valueColumns)
        valueWidths.push_back(widest(c));
    const QSize page = printunits::pageSize(*painter.device());
    placed.emplace(page.width(), page.height(), source.timeWidth, std::move(valueWidths), source.rowCount(),
                   widest(0), widest(source.timeColumn));
    return true;
}

void CReportPagePainter::paintPage(QPainter& painter, int p, int pageCount) const
{
    if (!placed || !placed->printable())
        return;
    const CReportPrintLayout& layout = *placed;
    const CReportPrintLayout::PrintedPage printed = layout.page(p);

    painter.save();
    printunits::scaleToUnits(painter);
    painter.setFont(font);
    painter.setPen(QPen(Qt::black, ruleWidth));
    painter.setBrush(Qt::NoBrush);
    const QFontMetricsF metrics(font, painter.device());
    // Texts are placed by their top, as the layout gives them.
    const auto drawAt = [&](int x, int top, const QString& text) {
        painter.drawText(QPointF(x, top + metrics.ascent()), text);
    };
    // A text wider than its column (only where the paper could not hold
    // the column) is cut short rather than printed over its neighbour.
    const auto centred = [&](int left, int width, int top, const QString& text) {
        const int w = textWidth(metrics, text);
        if (w <= width) {
            drawAt(left + (width - w) / 2, top, text);
            return;
        }
        drawAt(left, top, metrics.elidedText(text, Qt::ElideRight, width));
    };

    const int left = CReportPrintLayout::Margin;
    const int right = layout.rightEdge();
    const int top = CReportPrintLayout::TableTop;
    const int bottom = layout.tableBottom();

    drawAt(left, CReportPrintLayout::TitleY, source.title);
    painter.drawLine(left, CReportPrintLayout::TitleRuleY, right, CReportPrintLayout::TitleRuleY);
    const QString footer = formatLangText(source.footerFormat, {p, pageCount});
    drawAt(layout.pageWidth() - textWidth(metrics, footer) - CReportPrintLayout::Margin, layout.footerY(), footer);

    painter.drawRect(QRect(QPoint(left, top), QPoint(right, bottom)));
    const int headerY = top + CReportPrintLayout::TextOffset;
    centred(CReportPrintLayout::keyTextLeft(), layout.keyWidth(), headerY, source.columns()[0]);
    painter.drawLine(layout.keyLineX(), top, layout.keyLineX(), bottom);
    centred(layout.timeTextLeft(), layout.timeWidth(), headerY, source.columns()[source.timeColumn]);
    painter.drawLine(layout.timeLineX(), top, layout.timeLineX(), bottom);
    for (int i = 0; i < layout.linesPerPage(); ++i)
        painter.drawLine(left, CReportPrintLayout::lineY(i), right, CReportPrintLayout::lineY(i));

    for (const CReportPrintLayout::PlacedColumn& column : printed.columns) {
        centred(column.textLeft, column.textWidth, headerY, source.columns()[valueColumns[size_t(column.valueIndex)]]);
        if (column.lineAfter)
            painter.drawLine(column.lineX, top, column.lineX, bottom);
    }

    for (int i = 0; i < printed.rows; ++i) {
        const int row = printed.firstRow + i;
        const int y = CReportPrintLayout::lineY(i) + CReportPrintLayout::TextOffset;
        centred(CReportPrintLayout::keyTextLeft(), layout.keyWidth(), y, source.cell(row, 0));
        centred(layout.timeTextLeft(), layout.timeWidth(), y, source.cell(row, source.timeColumn));
        for (const CReportPrintLayout::PlacedColumn& column : printed.columns)
            centred(column.textLeft, column.textWidth, y, source.cell(row, valueColumns[size_t(column.valueIndex)]));
    }
    painter.restore();
}
