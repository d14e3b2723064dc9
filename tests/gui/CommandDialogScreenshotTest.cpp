// Pictures of the query, merge and progress windows in both languages for
// a person to look at: runs only when VANTREL_SCREENSHOT_DIR names a
// folder, and writes PNGs there.
#include "GuiTestSupport.h"

#include "document/CDataQueryDlg.h"
#include "app/CMainFrame.h"
#include "app/CMergeDlg.h"
#include "docview/ProgressRunner.h"
#include "i18n/LangKeys.h"

#include <QDir>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(Screenshots, QueryMergeAndProgressWindowsInBothLanguages)
{
    const QString folder = screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << screenshotSkipReason;
    // Shows the widget and waits 50 ms for it to paint, then saves its picture under the
    // screenshot folder. A failed save counts as a test failure without stopping the run. The
    // widget is then hidden again.
    const auto save = [&](QWidget& widget, const QString& name) {
        widget.show();
        QTest::qWait(50);
        EXPECT_TRUE(widget.grab().save(QDir(folder).filePath(name)));
        widget.hide();
    };
    for (int language : {0, 1}) {
        const QString suffix = languageSuffix(language);
        WorkFolder work;
        work.writeFile(QStringLiteral("RoruDize.ini"),
                       QStringLiteral("[VantrelTool]\nLANGUAGEID=%1\n").arg(language).toUtf8());
        TestApp app;
        ASSERT_TRUE(app.start(work.path(QStringLiteral("bin"))));

        // These static times are set before the dialog is built, so each run pictures the same
        // query range.
        CDataQueryDlg::lastStart = QDateTime(QDate(2026, 1, 1), QTime(8, 0, 0));
        CDataQueryDlg::lastEnd = QDateTime(QDate(2026, 1, 1), QTime(8, 41, 39));
        CDataQueryDlg query;
        save(query, QStringLiteral("query-%1.png").arg(suffix));

        CMergeDlg merge;
        // chosenFile and outputPath are set, and their edits are filled by hand, so the picture
        // shows paths without a file dialog.
        merge.chosenFile = QStringLiteral("/home/operator/records/Line 1/Line 1_12.db");
        merge.outputPath = QStringLiteral("/home/operator/merged/Line 1Merge.db");
        merge.fileEdit->setText(merge.chosenFile);
        merge.outputEdit->setText(merge.outputPath);
        save(merge, QStringLiteral("merge-%1.png").arg(suffix));

        // The cancel label is text 3 of the query dialog's language section, and the title is text
        // 1 of the merge dialog's.
        const QString cancel = app.getLangText(QString::fromUtf16(langkeys::QueryDlg), 3);
        ProgressRunner progress(app.mainFrame(), app.getLangText(QString::fromUtf16(langkeys::MergeDlg), 1),
                                cancel);
        QProgressDialog* window = progress.window();
        window->show();
        // Past the delay before the window appears, so report() fills it.
        QTest::qWait(450);
        // 1750000 of 5000000 fills the bar to 35 %.
        progress.report(1750000, 5000000);
        save(*window, QStringLiteral("progress-%1.png").arg(suffix));
    }
}

} // namespace
