// Pictures of the window for a person to look at: runs only when
// VANTREL_SCREENSHOT_DIR names a folder, and writes PNGs there.
#include "GuiTestSupport.h"

#include "app/CSetMaxRowDlg.h"
#include "app/CAboutDlg.h"
#include "app/CMainFrame.h"
#include "app/CSelectorComboBox.h"
#include "store/SampleGenerator.h"

#include <QAbstractItemView>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(Screenshots, MainWindowMenusAndDialogsInBothLanguages)
{
    // An empty folder name means VANTREL_SCREENSHOT_DIR is unset, so the whole test is skipped
    // rather than failed.
    const QString folder = screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << screenshotSkipReason;
    // Each language gets its own work folder and its own app, so the LANGUAGEID written below is
    // read at start and every picture name carries that language's suffix.
    for (int language : {0, 1}) {
        const QString suffix = languageSuffix(language);
        WorkFolder work;
        work.writeFile(QStringLiteral("RoruDize.ini"),
                       QStringLiteral("[VantrelTool]\nLANGUAGEID=%1\n").arg(language).toUtf8());
        TestApp app;
        ASSERT_TRUE(app.start(work.path(QStringLiteral("bin"))));
        auto* frame = static_cast<CMainFrame*>(app.mainFrame());
        frame->resize(1100, 640);
        // The short wait lets the resize and repaint events run before grab(); without it the
        // picture can show the old size.
        QTest::qWait(50);
        EXPECT_TRUE(frame->grab().save(QDir(folder).filePath(QStringLiteral("main-%1.png").arg(suffix))));

        int index = 0;
        // Menus are numbered from 1 in menu-bar order, so menu1 is the first title; each is hidden
        // before the next pops up, so every picture holds one menu.
        for (QAction* title : frame->menuBar()->actions()) {
            QMenu* menu = title->menu();
            menu->popup(frame->mapToGlobal(QPoint(10, 30)));
            QTest::qWait(50);
            menu->grab().save(QDir(folder).filePath(QStringLiteral("menu%1-%2.png").arg(++index).arg(suffix)));
            menu->hide();
        }
        // A 2500-row sample file gives the document picture a filled grid.
        SampleOptions options;
        options.rows = 2500;
        ASSERT_EQ(writeSampleFile(work.path(QStringLiteral("Line1.db")), options), 0);
        ASSERT_NE(app.OpenDocumentFile(work.path(QStringLiteral("Line1.db"))), nullptr);
        frame->updateCommandUI();
        QTest::qWait(50);
        EXPECT_TRUE(frame->grab().save(QDir(folder).filePath(QStringLiteral("document-%1.png").arg(suffix))));

        CSetMaxRowDlg rows(1000, frame);
        rows.show();
        QTest::qWait(50);
        rows.grab().save(QDir(folder).filePath(QStringLiteral("rows-%1.png").arg(suffix)));
        CAboutDlg about(frame);
        about.show();
        QTest::qWait(50);
        about.grab().save(QDir(folder).filePath(QStringLiteral("about-%1.png").arg(suffix)));
        // The popup list lives in its own top-level window, so the picture is taken of the view's
        // window, not of the combo box.
        frame->languageSelector()->showPopup();
        QTest::qWait(50);
        frame->languageSelector()->view()->window()->grab().save(
            QDir(folder).filePath(QStringLiteral("language-popup-%1.png").arg(suffix)));
        frame->languageSelector()->hidePopup();
    }
}

} // namespace
