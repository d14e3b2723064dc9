// The keyboard way through the menus: every menu of the window, opened as
// a user opens it, in both languages, gives each item a letter of its own
// (Alt+F, X must reach Exit, not stop at another item with the same X), and
// where the items of a menu have letters every item has one.
#include "DocumentFixture.h"

#include "common/TestFiles.h"
#include "curves/CChartLineView.h"
#include "curves/COverviewStrip.h"
#include "docview/CommandIds.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <map>
#include <memory>

namespace {

// The letter after the single '&' of a menu text, in lower case; empty
// when the text has none ("&&" is a plain '&').
QString mnemonicOf(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        return text.mid(i + 1, 1).toLower();
    }
    return QString();
}

// Checks the items shown in `menu` (opened, so menus filled on opening are
// filled) and the menus under them.
void checkMenu(QMenu* menu, const QString& where)
{
    menu->popup(QPoint(10, 10));
    QCoreApplication::processEvents();
    std::map<QString, QStringList> byLetter;
    QStringList without;
    for (QAction* item : menu->actions()) {
        if (item->isSeparator() || !item->isVisible())
            continue;
        const QString letter = mnemonicOf(item->text());
        if (letter.isEmpty())
            without << item->text();
        else
            byLetter[letter] << item->text();
        if (item->menu())
            checkMenu(item->menu(), where + QStringLiteral(" > ") + item->text());
    }
    menu->hide();
    for (const auto& [letter, items] : byLetter)
        EXPECT_EQ(items.size(), 1) << where.toStdString() << ": '" << letter.toStdString() << "' is the letter of "
                                   << items.join(QStringLiteral(" | ")).toStdString();
    if (!byLetter.empty()) {
        EXPECT_TRUE(without.isEmpty()) << where.toStdString() << ": without a letter among items with one: "
                                       << without.join(QStringLiteral(" | ")).toStdString();
    }
}

class MenuMnemonics : public DocumentFixture, public ::testing::WithParamInterface<int>
{
protected:
    QByteArray settingsFile() const override
    {
        return QStringLiteral("[VantrelTool]\nLANGUAGEID=%1\n").arg(GetParam()).toUtf8();
    }
};

TEST_P(MenuMnemonics, EveryMenuGivesEachItemALetterOfItsOwn)
{
    // A file open, so the recent files and the curves' menus have items.
    CVantrelDoc* doc = open(sample(QStringLiteral("line.db"), SampleOptions::Samples, 50));
    ASSERT_NE(doc, nullptr);
    frame->show();
    frame->updateCommandUI();

    QMenuBar* bar = frame->menuBar();
    std::map<QString, QStringList> titles;
    for (QAction* title : bar->actions()) {
        titles[mnemonicOf(title->text())] << title->text();
        ASSERT_NE(title->menu(), nullptr);
        // Opened from the bar, as Alt+letter or a click opens it.
        bar->setActiveAction(title);
        QCoreApplication::processEvents();
        EXPECT_TRUE(title->menu()->isVisible()) << title->text().toStdString();
        checkMenu(title->menu(), title->text());
    }
    for (const auto& [letter, texts] : titles) {
        EXPECT_FALSE(letter.isEmpty()) << texts.join(u' ').toStdString();
        EXPECT_EQ(texts.size(), 1) << texts.join(u' ').toStdString();
    }

    // The context menus of the curves and of the overview under them.
    CChartLineView* curves = showCurves(doc);
    ASSERT_NE(curves, nullptr);
    const std::unique_ptr<QMenu> chartMenu(curves->makeContextMenu());
    checkMenu(chartMenu.get(), QStringLiteral("curves"));
    const std::unique_ptr<QMenu> stripMenu(curves->overviewStrip()->makeContextMenu());
    checkMenu(stripMenu.get(), QStringLiteral("overview"));
    frame->hide();
}

// Alt+F, X: the File menu opens and X leaves the program.
TEST_P(MenuMnemonics, AltFThenXExits)
{
    ASSERT_NE(open(sample(QStringLiteral("line.db"), SampleOptions::Samples, 20)), nullptr);
    frame->show();
    QApplication::setActiveWindow(frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    frame->updateCommandUI();
    QTest::keyClick(frame, Qt::Key_F, Qt::AltModifier);
    auto* file = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file, frame->menuBar()->actions().front()->menu());
    QTest::keyClick(file, Qt::Key_X);
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_TRUE(app->documents().empty());
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, MenuMnemonics, ::testing::Values(0, 1));

} // namespace
