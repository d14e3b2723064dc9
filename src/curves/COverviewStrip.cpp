/*
 * Draws the whole file's trend as a strip under the curves and turns mouse use on it into
 * navigation. Refresh, resize and a margin change only mark the bands stale; the next paint
 * rebuilds them. computeBands folds each shown column's buckets into a low and a high per pixel
 * column and fixes the value range, and renderBands writes those bands into an image. A click
 * shows the nearest record, a drag selects an ordinal range, and hovering puts the time under the
 * mouse on the status bar.
 */
#include "curves/COverviewStrip.h"

#include "chart/CTimeLabelTicker.h"
#include "chart/CurveColours.h"
#include "curves/PaintLog.h"
#include "document/CVantrelDoc.h"
#include "document/RecordCommands.h"
#include "i18n/LangKeys.h"
#include "i18n/LangText.h"
#include "util/NumberText.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusTipEvent>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace {

// The widget's height is this plus topMargin, two rows of labels and 8 pixels.
constexpr int plotHeight = 96;
constexpr int topMargin = 6;
constexpr int labelRows = 2;
// A press and release closer than this is a click; farther, a drag.
constexpr int dragDistance = 3;
// A page of a thousand records in a file of millions spans a fraction of
// a pixel; its shading is drawn at least this wide to be seen at all.
constexpr double narrowestSpan = 3.0;
// Pixels between two time labels, at least.
constexpr int labelSpacing = 150;

QString chartText(int key)
{
    return langText(langkeys::LineChart, key);
}

// A column with no entry in the curve list counts as shown; otherwise its shown flag decides.
bool isShown(const CVantrelDoc& doc, const QString& name)
{
    for (const CurveSelection& selection : doc.curveList)
        if (selection.name == name)
            return selection.shown != 0;
    return true;
}

} // namespace

COverviewStrip::COverviewStrip(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("overviewStrip"));
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setToolTip(chartText(langkeys::LineChartKey::OverviewHint));
}

QSize COverviewStrip::sizeHint() const
{
    // The vertical size policy is Fixed, so this height is the one used; the width of 400 is only
    // a starting hint.
    return QSize(400, topMargin + plotHeight + labelRows * fontMetrics().height() + 8);
}

QSize COverviewStrip::minimumSizeHint() const
{
    return sizeHint();
}

void COverviewStrip::setDocument(CVantrelDoc* doc)
{
    document = doc;
    refresh();
}

void COverviewStrip::setMargins(int left, int right)
{
    // Each margin is at least 4 pixels, and unchanged margins skip the rebuild.
    left = std::max(4, left);
    right = std::max(4, right);
    if (left == leftMargin && right == rightMargin)
        return;
    leftMargin = left;
    rightMargin = right;
    refresh();
}

void COverviewStrip::refresh()
{
    // Only marks the bands stale, so several calls before a paint cost a single rebuild.
    bandsValid = false;
    update();
}

QRect COverviewStrip::plotArea() const
{
    return QRect(leftMargin, topMargin, std::max(1, width() - leftMargin - rightMargin), plotHeight);
}

double COverviewStrip::ordinalAt(double x) const
{
    const QRect area = plotArea();
    const qint64 records = document ? document->overview().buckets().recordCount() : 0;
    // x is clamped to the plot and then scaled; with the plot at left 50, 1000 wide and 2,000,000
    // records, x 550 gives 0.5, which gives ordinal 1,000,000.
    return std::clamp((x - area.left()) / area.width(), 0.0, 1.0) * double(records);
}

double COverviewStrip::xOfOrdinal(double ordinal) const
{
    const QRect area = plotArea();
    const qint64 records = document ? document->overview().buckets().recordCount() : 0;
    // Inverse of ordinalAt; without records, every ordinal maps to the left edge.
    return records > 0 ? area.left() + ordinal / double(records) * area.width() : area.left();
}

double COverviewStrip::valueAt(double y) const
{
    const QRect area = plotArea();
    // The top of the plot reads as highest and the bottom as lowest, because pixel y grows
    // downward; this uses the range computeBands last set.
    return highest - (y - area.top()) / area.height() * (highest - lowest);
}

double COverviewStrip::yOfValue(double value) const
{
    const QRect area = plotArea();
    return area.top() + (highest - value) / (highest - lowest) * area.height();
}

// One pass over the buckets per curve: each bucket lands in the pixel
// columns its records span, so the work is buckets plus pixels, whatever
// the file's length.
void COverviewStrip::buildBands()
{
    computeBands();
    renderBands();
}

// bandsValid is set first, so an overview that is not ready leaves no bands and paint shows the
// message without rebuilding again until the next refresh.
void COverviewStrip::computeBands()
{
    bands.clear();
    bandsValid = true;
    if (!document || document->overview().state() != CTrendOverview::State::Ready)
        return;
    const CTrendBuckets& buckets = document->overview().buckets();
    const qint64 records = buckets.recordCount();
    const int pixels = plotArea().width();
    if (records <= 0 || pixels <= 0)
        return;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Starting at +inf and -inf lets the first bucket set both ends.
    lowest = std::numeric_limits<double>::infinity();
    highest = -std::numeric_limits<double>::infinity();
    for (int c = 0; c < buckets.columnCount(); ++c) {
        const QString& name = buckets.columns()[c];
        if (!isShown(*document, name))
            continue;
        Band band;
        band.column = c;
        const auto style = document->curveStyles.find(name);
        // The curve's own colour is used only when its style exists and curve colours are set;
        // otherwise the theme colour is picked by the bucket column index.
        band.colour = style != document->curveStyles.end() && document->curveColorsSet
                          ? colourFromRgb(style->second.colour)
                          : themeColour(c);
        // NaN marks pixel columns that no bucket reaches.
        band.lows.assign(size_t(pixels), nan);
        band.highs.assign(size_t(pixels), nan);
        for (int b = 0; b < buckets.bucketCount(); ++b) {
            const qint64 count = buckets.bucket(b).records;
            if (count == 0)
                continue;
            const double low = buckets.low(b, c);
            const double high = buckets.high(b, c);
            const qint64 first = buckets.firstOrdinal(b);
            // These are the pixel columns of the bucket's first and last records; with 1000 pixels
            // and 2,000,000 records, a bucket of 5,000 from ordinal 10,000 gives from 5 and to
            // 14,999*1000/2,000,000 = 7.
            const int from = int(std::clamp<qint64>(first * pixels / records, 0, pixels - 1));
            const int to = int(std::clamp<qint64>((first + count - 1) * pixels / records, 0, pixels - 1));
            for (int x = from; x <= to; ++x) {
                double& l = band.lows[size_t(x)];
                double& h = band.highs[size_t(x)];
                // A pixel column spanned by several buckets keeps the lowest low and the highest
                // high among them.
                l = std::isnan(l) ? low : std::min(l, low);
                h = std::isnan(h) ? high : std::max(h, high);
            }
            // The range covers only the shown columns, over all their buckets.
            lowest = std::min(lowest, low);
            highest = std::max(highest, high);
        }
        bands.push_back(std::move(band));
    }
    // The value range of the curve settings, as the page curves have it;
    // a value beyond it runs into the frame, so a spike still shows.
    if (document->rangeType == 1) {
        const double lower = leadingNumber(document->rangeMin);
        const double upper = leadingNumber(document->rangeMax);
        if (lower < upper) {
            lowest = lower;
            highest = upper;
            return;
        }
    }
    // With no shown column or no bucket holding records, lowest is still +inf, and this falls back
    // to 0 to 1.
    if (!(lowest <= highest)) {
        lowest = 0;
        highest = 1;
    }
    // Room above and below, as the page curves have; a flat file gets a unit.
    const double margin = highest > lowest ? (highest - lowest) * 0.05 : 1.0;
    lowest -= margin;
    highest += margin;
}

void COverviewStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new width changes the pixel columns, so the bands are rebuilt at the next paint.
    bandsValid = false;
}

void COverviewStrip::paintEvent(QPaintEvent*)
{
    if (!bandsValid)
        buildBands();
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const QRect area = plotArea();
    painter.fillRect(area, Qt::white);
    if (!bands.empty()) {
        // The selection goes under the bands and the page goes over them.
        drawSelection(painter);
        painter.drawImage(area.topLeft(), bandImage);
        drawPage(painter);
        drawTimeLabels(painter, area);
        drawValueLabels(painter, area);
    } else {
        // No bands means no document, an overview that is not ready, no shown column, or an empty
        // plot.
        drawMessage(painter, area);
    }
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    painter.end();
    paintlog::note("overview");
}

// The bands go into an image of the plot area, pixel by pixel, once per
// change of the overview or of the strip's size; a paint then copies it.
// A column of a band is a run of pixels in one column of the image, which
// costs a fraction of what QPainter takes for as many one-pixel figures.
void COverviewStrip::renderBands()
{
    const QRect area = plotArea();
    // The image matches the plot area, so image row y is plot row y once area.top() is taken off.
    bandImage = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
    bandImage.fill(Qt::transparent);
    const double top = area.top();
    const int rows = bandImage.height();
    // The stride is counted in QRgb units, because a scan line may hold more bytes than width
    // times four.
    const qsizetype stride = bandImage.bytesPerLine() / qsizetype(sizeof(QRgb));
    auto* pixels = reinterpret_cast<QRgb*>(bandImage.bits());
    for (const Band& band : bands) {
        const QRgb colour = band.colour.rgba();
        double previousLow = std::numeric_limits<double>::quiet_NaN();
        double previousHigh = previousLow;
        for (size_t x = 0; x < band.lows.size() && int(x) < bandImage.width(); ++x) {
            const double low = band.lows[x];
            const double high = band.highs[x];
            if (std::isnan(low)) {
                // A gap clears the previous column, so bands on either side of it are not joined.
                previousLow = previousHigh = low;
                continue;
            }
            // Reaching over to the column before, so that a steep stretch
            // reads as one band and not as a row of dots.
            const double joinedLow = std::isnan(previousHigh) ? low : std::min(low, previousHigh);
            const double joinedHigh = std::isnan(previousLow) ? high : std::max(high, previousLow);
            previousLow = low;
            previousHigh = high;
            // Clamped to the plot, where a value beyond a fixed range runs
            // into the frame; at least a pixel tall, so a flat stretch shows.
            const int upper = int(std::clamp(std::floor(yOfValue(joinedHigh) - top), 0.0, double(rows - 1)));
            const int lower = int(std::clamp(std::floor(yOfValue(joinedLow) - top), 0.0, double(rows - 1)));
            for (int y = upper; y <= lower; ++y)
                pixels[qsizetype(y) * stride + qsizetype(x)] = colour;
        }
    }
}

// A narrow span is widened about its middle; a page of 1000 of 2,000,000 records on 1000 pixels is
// 0.5 pixels wide and is drawn 3 pixels wide.
QRectF COverviewStrip::spanOf(double fromOrdinal, double toOrdinal) const
{
    const QRect area = plotArea();
    double left = xOfOrdinal(fromOrdinal);
    double right = xOfOrdinal(toOrdinal);
    if (right - left < narrowestSpan) {
        const double middle = (left + right) / 2;
        left = middle - narrowestSpan / 2;
        right = middle + narrowestSpan / 2;
    }
    return QRectF(left, area.top(), right - left, area.height());
}

void COverviewStrip::drawSelection(QPainter& painter) const
{
    const CTrendOverview& overview = document->overview();
    if (overview.hasSelection())
        painter.fillRect(spanOf(double(overview.selectionFrom()), double(overview.selectionTo())),
                         QColor(255, 190, 90, 90));
}

// Over the bands, so that where every curve's band fills the strip the
// page still shows.
void COverviewStrip::drawPage(QPainter& painter) const
{
    // The page shown: its records are the pages' arithmetic, rowsPerPage
    // before it on every page before.
    const double pageStart = double(qint64(document->currentPage - 1) * document->rowsPerPage);
    const double pageEnd = pageStart + double(document->page().records.size());
    const QRectF page = spanOf(pageStart, pageEnd);
    painter.fillRect(page, QColor(60, 120, 220, 60));
    painter.setPen(QPen(QColor(60, 120, 220, 160), 1));
    painter.drawLine(QPointF(page.left(), page.top()), QPointF(page.left(), page.bottom()));
    painter.drawLine(QPointF(page.right(), page.top()), QPointF(page.right(), page.bottom()));
}

void COverviewStrip::drawTimeLabels(QPainter& painter, const QRect& area) const
{
    // There are at least two intervals; 1000 pixels give 6 intervals and 7 labels.
    const int labels = std::max(2, area.width() / labelSpacing);
    painter.setPen(palette().color(QPalette::WindowText));
    const int lineHeight = fontMetrics().height();
    for (int i = 0; i <= labels; ++i) {
        const double x = area.left() + double(area.width()) * i / labels;
        // The last tick lies one past area.right(), so its time is read at the right edge to stay
        // inside the plot.
        const QString label = CTimeLabelTicker::labelFor(timeAt(std::min(x, double(area.right()))));
        painter.drawLine(QPointF(x, area.bottom() + 1), QPointF(x, area.bottom() + 4));
        // Each label gets a box 140 pixels wide and two lines tall under its tick.
        const int textWidth = labelSpacing - 10;
        // The first and last label stay inside the strip.
        int left = int(x) - textWidth / 2;
        Qt::Alignment alignment = Qt::AlignHCenter;
        if (i == 0) {
            left = int(x);
            alignment = Qt::AlignLeft;
        } else if (i == labels) {
            left = int(x) - textWidth;
            alignment = Qt::AlignRight;
        }
        painter.drawText(QRect(left, area.bottom() + 4, textWidth, labelRows * lineHeight), alignment | Qt::AlignTop,
                         label);
    }
}

void COverviewStrip::drawValueLabels(QPainter& painter, const QRect& area) const
{
    // The two ends of the value axis, beside the plot where the page
    // chart has its value labels.
    painter.setPen(palette().color(QPalette::WindowText));
    const int height = fontMetrics().height();
    // The value labels stand right-aligned in the margin left of the plot, 4 pixels from it.
    const QRect column(0, area.top(), area.left() - 4, area.height());
    painter.drawText(QRect(column.left(), column.top(), column.width(), height), Qt::AlignRight | Qt::AlignTop,
                     QString::number(highest, 'g', 4));
    painter.drawText(QRect(column.left(), column.bottom() - height, column.width(), height),
                     Qt::AlignRight | Qt::AlignBottom, QString::number(lowest, 'g', 4));
}

void COverviewStrip::drawMessage(QPainter& painter, const QRect& area) const
{
    QString text;
    // done stays -1 except while scanning with a known expected count; then a progress bar is
    // drawn and the text moves above it.
    double done = -1;
    if (document) {
        const CTrendOverview& overview = document->overview();
        switch (overview.state()) {
        case CTrendOverview::State::Scanning:
            text = chartText(langkeys::LineChartKey::OverviewReading);
            if (overview.recordsExpected() > 0) {
                done = std::clamp(double(overview.recordsRead()) / double(overview.recordsExpected()), 0.0, 1.0);
                // Reading 250,000 of 1,000,000 expected records appends " 25 %".
                text += QStringLiteral(" %1 %").arg(int(done * 100));
            }
            break;
        case CTrendOverview::State::Failed:
            text = chartText(langkeys::LineChartKey::OverviewFailed);
            break;
        case CTrendOverview::State::Off:
            text = chartText(langkeys::LineChartKey::OverviewUnavailable);
            break;
        case CTrendOverview::State::Ready:
            break;
        }
    }
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect textArea = area.adjusted(0, 0, 0, done >= 0 ? -area.height() / 2 + 4 : 0);
    painter.drawText(textArea, Qt::AlignHCenter | (done >= 0 ? Qt::AlignBottom : Qt::AlignVCenter), text);
    if (done >= 0) {
        const int barWidth = std::min(area.width() - 40, 360);
        const QRect bar(area.center().x() - barWidth / 2, area.center().y() + 8, barWidth, 8);
        painter.setPen(QPen(palette().color(QPalette::Mid), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(bar);
        // The bar fills inside its one-pixel outline, in proportion to done.
        painter.fillRect(QRectF(bar.left() + 1, bar.top() + 1, (bar.width() - 1) * done, bar.height() - 1),
                         palette().color(QPalette::Highlight));
    }
}

QString COverviewStrip::timeAt(double x) const
{
    if (!document)
        return QString();
    const CTrendBuckets& buckets = document->overview().buckets();
    // Gives the time of the first record of the bucket under x, or an empty text where no bucket
    // is found.
    const int b = buckets.bucketAtOrdinal(qint64(ordinalAt(x)));
    return b < 0 ? QString() : buckets.firstTimeText(b);
}

void COverviewStrip::clickAt(const QPoint& position)
{
    // Clicks count only on drawn bands inside the plot.
    if (!document || bands.empty() || !plotArea().contains(position))
        return;
    std::vector<int> columns;
    for (const Band& band : bands)
        columns.push_back(band.column);
    const QRect area = plotArea();
    const double ordinalsPerPixel = double(document->overview().buckets().recordCount()) / area.width();
    const double valuesPerPixel = (highest - lowest) / area.height();
    // The records under the pixel columns beside the click too: a spike
    // is one column wide and a hand is not that exact.
    const double x = position.x();
    // The search covers the ordinals from 2 pixels left to 2 pixels right of the click, together
    // with the click's own ordinal and value.
    const CTrendOverview::Nearest nearest = document->overview().nearestRecord(
        qint64(ordinalAt(x - 2)), qint64(ordinalAt(x + 2)), ordinalAt(x), valueAt(position.y()), ordinalsPerPixel,
        valuesPerPixel, columns);
    if (!nearest.found)
        return;
    const QString& name = document->overview().buckets().columns()[nearest.column];
    // The column's position on the page, so the record is shown on the curve of that column.
    const int pageColumn = int(document->page().columns.indexOf(name));
    document->showRecord(nearest.rowid, pageColumn);
}

void COverviewStrip::selectBetween(int fromX, int toX)
{
    if (!document || document->overview().state() != CTrendOverview::State::Ready)
        return;
    const int left = std::min(fromX, toX);
    const int right = std::max(fromX, toX);
    // The left end is truncated and the right end rounded up, so x positions 0.4 and 7.2 records
    // in select 0 to 8.
    document->overview().select(qint64(ordinalAt(left)), qint64(std::ceil(ordinalAt(right))));
}

QMenu* COverviewStrip::makeContextMenu()
{
    auto* menu = new QMenu(this);
    QAction* shown = menu->addAction(chartText(langkeys::LineChartKey::ShowOverview));
    shown->setCheckable(true);
    // The item starts checked, and any trigger turns the overview off.
    shown->setChecked(true);
    connect(shown, &QAction::triggered, this, [this] {
        if (document)
            document->setOverviewShown(false);
    });
    menu->addSeparator();
    const bool selected = document && document->overview().hasSelection();
    // Query and Clear are enabled only when a selection exists as the menu is built.
    QAction* query = menu->addAction(chartText(langkeys::LineChartKey::QuerySelection), this, [this] {
        if (document)
            recordcommands::OnQueryData(*document, window());
    });
    query->setEnabled(selected);
    QAction* clear = menu->addAction(chartText(langkeys::LineChartKey::ClearSelection), this, [this] {
        if (document)
            document->overview().clearSelection();
    });
    clear->setEnabled(selected);
    return menu;
}

void COverviewStrip::showStatus(const QString& text)
{
    // The status tip goes to the window, which shows it in the status bar; an empty text clears
    // it.
    QStatusTipEvent tip(text);
    QCoreApplication::sendEvent(window(), &tip);
}

void COverviewStrip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // pressX marks a left press in progress; release sets it back to -1.
    pressX = event->position().toPoint().x();
    dragging = false;
}

void COverviewStrip::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    // The time is shown on every move inside the plot, with or without a press.
    if (!bands.empty() && plotArea().contains(position))
        showStatus(timeAt(position.x()));
    if (pressX < 0 || !(event->buttons() & Qt::LeftButton))
        return;
    // A drag starts once the mouse has moved more than 3 pixels sideways; from then on each move
    // updates the selection.
    if (!dragging && std::abs(position.x() - pressX) > dragDistance)
        dragging = true;
    if (dragging)
        selectBetween(pressX, position.x());
}

void COverviewStrip::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || pressX < 0)
        return QWidget::mouseReleaseEvent(event);
    const QPoint position = event->position().toPoint();
    if (dragging)
        selectBetween(pressX, position.x());
    else
        clickAt(position);
    // Reset, so a later move without a press selects nothing.
    pressX = -1;
    dragging = false;
}

void COverviewStrip::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = makeContextMenu();
    // popup does not block, so the menu deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void COverviewStrip::leaveEvent(QEvent* event)
{
    // Clears the time from the status bar when the mouse leaves the strip.
    showStatus(QString());
    QWidget::leaveEvent(event);
}
