// The printed report as drawn: every text of a page is recorded with the
// box it covers on the paper, and no two boxes may overlap nor run past the
// table's frame. Real panel data prints 15-digit REALs, 7-digit keys and
// times with milliseconds, which a table of fixed column widths printed
// over each other.
#include "print/CReportPagePainter.h"
#include "print/ReportPrintSource.h"
#include "store/RecordPage.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The print area has no application object of its own; fonts need one.
void ensureGuiApplication()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "vantrel_tests_print";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

struct DrawnText {
    QString text;
    QRectF box; // on the device, in its pixels (1/600 inch here)
};

// A paint engine that draws nothing and notes where each text goes.
class TextRecorder : public QPaintEngine
{
public:
    TextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & QPaintEngine::DirtyTransform)
            transform = state.transform();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    // Rules and the frame: nothing to note (the defaults of these two call
    // each other).
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        // Across: the text's advance, where the next text may begin. Up and
        // down: its ink, since the font's full height (ascent and descent,
        // 1.45 em for the CJK fonts) is more than the table's line spacing
        // although the printed lines never touch.
        const QRectF ink = QFontMetricsF(item.font()).tightBoundingRect(item.text());
        const QRectF logical(p.x(), p.y() + ink.top(), item.width(), ink.height());
        texts.push_back({item.text(), transform.mapRect(logical)});
    }
    void drawPath(const QPainterPath&) override {}
    Type type() const override { return QPaintEngine::User; }

    std::vector<DrawnText> texts;

private:
    QTransform transform;
};

// A sheet of paper at 600 dots to the inch: units and pixels are one.
class RecordingPage : public QPaintDevice
{
public:
    RecordingPage(int width, int height) : width(width), height(height) {}
    QPaintEngine* paintEngine() const override { return &recorder; }
    mutable TextRecorder recorder;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return width;
        case PdmHeight: return height;
        case PdmWidthMM: return width * 254 / 6000;
        case PdmHeightMM: return height * 254 / 6000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 600;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    int width;
    int height;
};

RecordPage panelPage(int rows)
{
    RecordPage page;
    page.columns = {"RecordNo", "CollectTime", "Value1", "Value2", "Value3", "Value4"};
    for (int r = 0; r < rows; ++r) {
        PageRecord record;
        record.key = 1234567 + r;
        record.cells << QStringLiteral("2026-01-01 08:%1:%2.%3")
                            .arg(r / 60, 2, 10, QLatin1Char('0'))
                            .arg(r % 60, 2, 10, QLatin1Char('0'))
                            .arg(r * 7 % 1000, 3, 10, QLatin1Char('0'));
        // Floats as a panel stores them, shown with SQLite's 15 digits.
        record.cells << QStringLiteral("23.4500007629395") << QStringLiteral("-0.000123456789012345")
                     << QStringLiteral("1013.25000000000") << QStringLiteral("99.9999999999999");
        page.records.push_back(record);
    }
    return page;
}

std::vector<DrawnText> drawPage(const RecordPage& page, int timeWidth, int p, int width = 4960, int height = 7016)
{
    ensureGuiApplication();
    ReportPrintSource source;
    source.title = QStringLiteral("Line1");
    source.page = &page;
    source.timeWidth = timeWidth;
    source.footerFormat = QStringLiteral("Page %d of %d");
    RecordingPage paper(width, height);
    QPainter painter(&paper);
    CReportPagePainter report;
    EXPECT_TRUE(report.begin(painter, source));
    report.paintPage(painter, p, report.pageCount());
    painter.end();
    return paper.recorder.texts;
}

// Boxes that share more than a hair (rounding) overlap.
bool overlap(const QRectF& a, const QRectF& b)
{
    const QRectF both = a.intersected(b);
    return both.width() > 1.0 && both.height() > 1.0;
}

TEST(ReportPageRender, RealPanelDataPrintsWithoutOverlappingTexts)
{
    const RecordPage page = panelPage(60);
    // A4 portrait at 600 dpi, times kept as milliseconds.
    for (int p : {1, 2}) {
        SCOPED_TRACE(p);
        const std::vector<DrawnText> texts = drawPage(page, CReportPrintLayout::NumericTimeWidth, p);
        ASSERT_GT(texts.size(), 20u);
        for (size_t i = 0; i < texts.size(); ++i) {
            // Inside the frame, between the margins.
            EXPECT_GE(texts[i].box.left(), CReportPrintLayout::Margin) << texts[i].text.toStdString();
            EXPECT_LE(texts[i].box.right(), 4960 - CReportPrintLayout::Margin) << texts[i].text.toStdString();
            for (size_t j = i + 1; j < texts.size(); ++j)
                EXPECT_FALSE(overlap(texts[i].box, texts[j].box))
                    << texts[i].text.toStdString() << " over " << texts[j].text.toStdString();
        }
    }
}

// A text too wide for any column the paper can hold is cut short inside
// its column instead of running over the next one.
TEST(ReportPageRender, TextWiderThanThePaperIsCutShort)
{
    RecordPage page = panelPage(3);
    page.records[1].cells[1] = QString(400, u'W');
    const std::vector<DrawnText> texts = drawPage(page, CReportPrintLayout::TextTimeWidth, 1);
    bool cut = false;
    for (size_t i = 0; i < texts.size(); ++i) {
        cut = cut || texts[i].text.endsWith(QChar(0x2026));
        EXPECT_LE(texts[i].box.right(), 4960 - CReportPrintLayout::Margin) << texts[i].text.toStdString();
        for (size_t j = i + 1; j < texts.size(); ++j)
            EXPECT_FALSE(overlap(texts[i].box, texts[j].box))
                << texts[i].text.toStdString() << " over " << texts[j].text.toStdString();
    }
    EXPECT_TRUE(cut);
}

} // namespace
