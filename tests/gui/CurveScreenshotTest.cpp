// Pictures of the history curves for a person to look at: pages of 1000 and
// 100000 rows with 8 curves (one hidden, one emphasised, a fixed value
// range, the tooltip showing), the curve settings dialog and the line type
// picker, in both languages. Runs only when VANTREL_SCREENSHOT_DIR names a
// folder, and writes PNGs there.
#include "GuiTestSupport.h"

#include "curves/CChartLineView.h"
#include "curves/CCurveSetDlg.h"
#include "curves/CCurveTracker.h"
#include "curves/CLineTypeDlg.h"
#include "document/CVantrelDoc.h"
#include "app/CMainFrame.h"
#include "docview/CommandIds.h"
#include "store/SampleGenerator.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QHelpEvent>
#include <QListWidget>
#include <QPainter>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

// The window with the tooltip painted where it shows: a tooltip is a window
// of its own, which grabbing the main window leaves out.
QImage windowWithToolTip(QWidget* window)
{
    QImage image = window->grab().toImage();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->inherits("QTipLabel") && top->isVisible()) {
            QPainter painter(&image);
            painter.drawPixmap(window->mapFromGlobal(top->mapToGlobal(QPoint(0, 0))), top->grab());
        }
    }
    return image;
}

TEST(Screenshots, HistoryCurvesAndTheirDialogsInBothLanguages)
{
    const QString folder = screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << screenshotSkipReason;
    for (int language : {0, 1}) {
        const QString suffix = languageSuffix(language);
        for (int rows : {1000, 100000}) {
            WorkFolder work;
            work.writeFile(QStringLiteral("RoruDize.ini"),
                           QStringLiteral("[VantrelTool]\nLANGUAGEID=%1\n[MaxRowSinglePage]\nMAXROW=%2\n"
                                          "[LineSet]\nRANGETYPE=1\nRANGEMIN=0\nRANGEMAX=100\nRANGEUNIT=10\n")
                               .arg(language)
                               .arg(rows)
                               .toUtf8());
            TestApp app;
            ASSERT_TRUE(app.start(work.path(QStringLiteral("bin"))));
            auto* frame = static_cast<CMainFrame*>(app.mainFrame());
            frame->resize(1280, 760);
            SampleOptions options;
            options.rows = rows;
            options.valueColumns = 8;
            const QString file = work.path(QStringLiteral("Line1.db"));
            ASSERT_EQ(writeSampleFile(file, options), 0);
            auto* doc = qobject_cast<CVantrelDoc*>(app.OpenDocumentFile(file));
            ASSERT_NE(doc, nullptr);
            ASSERT_TRUE(frame->routeCommand(cmd::DrawCurves));
            CChartLineView* view = qobject_cast<CChartLineView*>(doc->views().back());
            ASSERT_NE(view, nullptr);
            frame->updateCommandUI();
            QTest::qWait(100);

            // Value3 hidden, Value2 emphasised, Value4 to Value7 in the four
            // broken line types.
            std::next(doc->curveList.begin(), 4)->shown = 0;
            for (int type = 1; type <= 4; ++type)
                doc->curveStyles[QStringLiteral("Value%1").arg(type + 3)].lineType = type;
            doc->curveSettingsChanged = true;
            doc->UpdateAllViews(nullptr, 0, nullptr);
            view->emphasise(1);
            QCustomPlot* plot = view->chart();
            plot->replot();

            // On the emphasised curve, so its point gets the marker.
            const int point = plot->graph(1)->data()->size() * 62 / 100;
            const QPointF at(plot->xAxis->coordToPixel(plot->graph(1)->data()->at(point)->key),
                             plot->yAxis->coordToPixel(plot->graph(1)->data()->at(point)->value));
            // The pointer where a user would rest it: the tracking line and
            // the tooltip follow it.
            QCursor::setPos(plot->mapToGlobal(at.toPoint()));
            QTest::mouseMove(plot, at.toPoint());
            QTest::qWait(100);
            QHelpEvent help(QEvent::ToolTip, at.toPoint(), plot->mapToGlobal(at.toPoint()));
            QApplication::sendEvent(plot, &help);
            QTest::qWait(300);
            view->tracker()->trackAt(at.toPoint());
            EXPECT_TRUE(windowWithToolTip(frame).save(
                QDir(folder).filePath(QStringLiteral("curves-%1-%2.png").arg(rows).arg(suffix))));

            if (rows == 100000) {
                // A twentieth of the long page, as a wheel zoom shows it.
                QToolTip::hideText();
                view->tracker()->hide();
                plot->xAxis->setRange(40000, 45000);
                plot->replot();
                EXPECT_TRUE(frame->grab().save(
                    QDir(folder).filePath(QStringLiteral("curves-100000-zoomed-%1.png").arg(suffix))));
            }
            if (rows == 1000) {
                CCurveSetDlg settings(*doc, frame);
                settings.curveListBox->setCurrentRow(1);
                settings.show();
                QTest::qWait(100);
                EXPECT_TRUE(settings.grab().save(QDir(folder).filePath(QStringLiteral("curve-settings-%1.png").arg(suffix))));
                CLineTypeDlg picker(frame);
                picker.show();
                QTest::qWait(100);
                EXPECT_TRUE(picker.grab().save(QDir(folder).filePath(QStringLiteral("line-types-%1.png").arg(suffix))));
            }
            QToolTip::hideText();
            doc->OnCloseDocument();
            flushDeferredDeletes();
        }
    }
}

} // namespace
