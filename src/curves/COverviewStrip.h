#pragma once
#include <QColor>
#include <QImage>
#include <QWidget>

#include <vector>

class CVantrelDoc;
class QMenu;

// The overview strip under the page curves: every value curve over the
// whole file, drawn from the document's overview (CTrendOverview) as a band
// from the lowest to the highest value of each pixel column, so that a
// spike anywhere in millions of records shows; the current page's span
// shaded; the selected range marked; the scan's progress while it runs.
//
// The x axis counts records in file order, as the pages do, labelled with
// the time of the record at each tick; the value axis spans the shown
// curves. A click opens the page of the record nearest to it (a spike
// clicked is the spike's record) and puts the tracking line on it; a drag
// selects the records under it, whose time range the query then offers.
class COverviewStrip : public QWidget
{
    Q_OBJECT
public:
    explicit COverviewStrip(QWidget* parent = nullptr);

    void setDocument(CVantrelDoc* doc);
    // The plot area's distance from the left and right edges, so that the
    // strip stands under the page chart's plot area.
    void setMargins(int left, int right);
    // The overview, the page, the curve settings or the selection changed.
    void refresh();

    // The plot area, and the mapping between its pixels and records.
    QRect plotArea() const;
    double ordinalAt(double x) const;
    double xOfOrdinal(double ordinal) const;
    double valueAt(double y) const;
    double yOfValue(double value) const;

    // What a click at `position` does (also the tests' way in).
    void clickAt(const QPoint& position);
    // What a drag from x to x does: the records under it selected.
    void selectBetween(int fromX, int toX);
    // The strip's context menu; the caller owns it.
    QMenu* makeContextMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Lowest and highest value of one curve in each pixel column of the
    // plot area (NaN where no record falls), with the curve's colour.
    struct Band {
        int column = 0; // of the overview's columns
        QColor colour;
        std::vector<double> lows;
        std::vector<double> highs;
    };
    void buildBands();
    void computeBands();
    void renderBands();
    // The plot area's part under the records [from, to), at least a few
    // pixels wide.
    QRectF spanOf(double fromOrdinal, double toOrdinal) const;
    void drawSelection(QPainter& painter) const;
    void drawPage(QPainter& painter) const;
    void drawTimeLabels(QPainter& painter, const QRect& area) const;
    void drawValueLabels(QPainter& painter, const QRect& area) const;
    void drawMessage(QPainter& painter, const QRect& area) const;
    QString timeAt(double x) const;
    void showStatus(const QString& text);

    CVantrelDoc* document = nullptr;
    std::vector<Band> bands;
    QImage bandImage;
    bool bandsValid = false;
    double lowest = 0;
    double highest = 1;
    int leftMargin = 60;
    int rightMargin = 10;
    int pressX = -1;
    bool dragging = false;
};
