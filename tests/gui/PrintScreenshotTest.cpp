// Pictures of the print preview for a person to look at: the report of a
// 100-row page and the curves, in both languages. Runs only when
// VANTREL_SCREENSHOT_DIR names a folder, and writes PNGs there; run it
// under xvfb-run with QT_QPA_PLATFORM=xcb to see what a desktop shows.
#include "GuiTestSupport.h"

#include "app/CMainFrame.h"
#include "document/CVantrelDoc.h"
#include "docview/CommandIds.h"
#include "store/SampleGenerator.h"

#include <QDir>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(Screenshots, PrintPreviewOfReportAndCurvesInBothLanguages)
{
    const QString folder = screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << screenshotSkipReason;
    for (int language : {0, 1}) {
        const QString suffix = languageSuffix(language);
        WorkFolder work;
        work.writeFile(QStringLiteral("RoruDize.ini"),
                       QStringLiteral("[VantrelTool]\nLANGUAGEID=%1\n[MaxRowSinglePage]\nMAXROW=100\n")
                           .arg(language)
                           .toUtf8());
        TestApp app;
        ASSERT_TRUE(app.start(work.path(QStringLiteral("bin"))));
        auto* frame = static_cast<CMainFrame*>(app.mainFrame());
        frame->resize(1100, 700);
        app.printer().setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                                QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
        SampleOptions options;
        options.rows = 250;
        options.valueColumns = 6;
        const QString file = work.path(QStringLiteral("Line1.db"));
        ASSERT_EQ(writeSampleFile(file, options), 0);
        auto* doc = qobject_cast<CVantrelDoc*>(app.OpenDocumentFile(file));
        ASSERT_NE(doc, nullptr);
        frame->updateCommandUI();

        for (const char* kind : {"report", "curves"}) {
            if (QLatin1String(kind) == QLatin1String("curves")) {
                ASSERT_TRUE(frame->routeCommand(cmd::DrawCurves));
                frame->updateCommandUI();
                QTest::qWait(100);
                app.printer().setPageOrientation(QPageLayout::Landscape);
            }
            const QString name = QStringLiteral("print-preview-%1-%2.png").arg(QLatin1String(kind), suffix);
            DialogAnswer answer([&](QDialog& dialog) {
                dialog.resize(1000, 960);
                dialog.show();
                QTest::qWait(300);
                if (auto* preview = dialog.findChild<QPrintPreviewWidget*>()) {
                    preview->fitInView();
                    QTest::qWait(200);
                }
                EXPECT_TRUE(dialog.grab().save(QDir(folder).filePath(name)));
                // The view the preview shows, as the screen shows it.
                EXPECT_TRUE(frame->grab().save(QDir(folder).filePath(QStringLiteral("window-") + name)));
                dialog.hide();
                return int(QDialog::Rejected);
            });
            EXPECT_TRUE(frame->routeCommand(cmd::FilePrintPreview));
        }
        app.shutdown();
    }
}

} // namespace
