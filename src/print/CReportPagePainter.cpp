#include "print/CReportPagePainter.h"

#include "print/PrintUnits.h"
#include "i18n/LangFormat.h"

#include <QFontMetricsF>
#include <QPainter>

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
    // Names are measured in the font they print in, so a column is as wide
    // on paper as the layout made it.
    const QFontMetricsF metrics(font, painter.device());
    std::vector<int> nameWidths;
    for (int c : valueColumns)
        nameWidths.push_back(textWidth(metrics, source.columns()[c]));
    const QSize page = printunits::pageSize(*painter.device());
    placed.emplace(page.width(), page.height(), source.timeWidth, std::move(nameWidths), source.rowCount());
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
    const auto centred = [&](int left, int width, int top, const QString& text) {
        drawAt(left + (width - textWidth(metrics, text)) / 2, top, text);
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
    centred(CReportPrintLayout::keyTextLeft(), CReportPrintLayout::KeyColumnWidth, headerY, source.columns()[0]);
    painter.drawLine(CReportPrintLayout::keyLineX(), top, CReportPrintLayout::keyLineX(), bottom);
    centred(CReportPrintLayout::timeTextLeft(), layout.timeWidth(), headerY, source.columns()[source.timeColumn]);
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
        centred(CReportPrintLayout::keyTextLeft(), CReportPrintLayout::KeyColumnWidth, y, source.cell(row, 0));
        centred(CReportPrintLayout::timeTextLeft(), layout.timeWidth(), y, source.cell(row, source.timeColumn));
        for (const CReportPrintLayout::PlacedColumn& column : printed.columns)
            centred(column.textLeft, column.textWidth, y, source.cell(row, valueColumns[size_t(column.valueIndex)]));
    }
    painter.restore();
}
