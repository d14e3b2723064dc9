// What the user reads: menu items numbered over the whole menu, toolbar
// order and tooltips, status bar prompts, in both languages; and which
// commands are usable with no document open.
#include "GuiTestSupport.h"

#include "app/CMainFrame.h"
#include "app/CMainToolBar.h"
#include "app/CSelectorComboBox.h"
#include "docview/CommandIds.h"
#include "i18n/LangKeys.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace {

// Looks through the items of every top-level menu, skipping separators and comparing each item's
// data with the command id. Returns the first match, or nullptr.
QAction* findMenuItem(QMenuBar* bar, int command)
{
    for (QAction* title : bar->actions())
        for (QAction* item : title->menu()->actions())
            if (!item->isSeparator() && item->data().toInt() == command)
                return item;
    return nullptr;
}

// The parameter is the language id: 0 for Chinese and 1 for English.
class MenuTexts : public ::testing::TestWithParam<int>
{
};

TEST_P(MenuTexts, ItemsToolbarAndPromptsFollowTheLanguageFile)
{
    const int language = GetParam();
    WorkFolder work;
    // The ini is written before start, so the menus are built in this language.
    work.writeFile(QStringLiteral("RoruDize.ini"),
                   QStringLiteral("[VantrelTool]\nLANGUAGEID=%1\n").arg(language).toUtf8());
    TestApp app;
    ASSERT_TRUE(app.start(work.path(QStringLiteral("bin"))));
    auto* frame = static_cast<CMainFrame*>(app.mainFrame());
    QMenuBar* bar = frame->menuBar();

    // Each title takes a number too: File 1, View 15, Language 21, Help 24.
    const std::pair<int, int> items[] = {
        {cmd::FileOpen, 2},      {cmd::FileClose, 3},      {cmd::FileSave, 4},
        {cmd::ImportCsv, 5},     {cmd::ExportPageCsv, 6},  {cmd::ExportAllCsv, 7},
        {cmd::FilePrint, 8},     {cmd::PrintCurves, 9},    {cmd::Query, 10},
        {cmd::FilePrintPreview, 11}, {cmd::FilePrintSetup, 12}, {cmd::FileMruFirst, 13},
        {cmd::AppExit, 14},      {cmd::ViewToolbar, 16},   {cmd::ViewStatusBar, 17},
        {cmd::DrawCurves, 18},   {cmd::CurveSettings, 19}, {cmd::ShowReport, 20},
        {cmd::LanguageChinese, 22}, {cmd::LanguageEnglish, 23}, {cmd::AppAbout, 25},
    };
    // Each menu item's text must equal the MenuBar entry with that number.
    for (const auto& [command, key] : items) {
        QAction* item = findMenuItem(bar, command);
        ASSERT_NE(item, nullptr) << command;
        EXPECT_EQ(item->text(), languageText(language, langkeys::MenuBar, key)) << command;
    }
    // Allow Editing is not part of the MenuBar numbering; its text comes from OtherMsg.
    QAction* allowEditing = findMenuItem(bar, cmd::AllowEditing);
    ASSERT_NE(allowEditing, nullptr);
    EXPECT_EQ(allowEditing->text(), languageText(language, langkeys::OtherMsg, langkeys::OtherMsgKey::AllowEditing));
    EXPECT_TRUE(allowEditing->isCheckable());
    // Allow Editing joins the View menu with a letter of its own.
    {
        // Takes the letter after the first '&' of each item in the second top-level menu,
        // upper-cased, so "Sho&w" gives "W". Items with no '&' or a trailing '&' are skipped, and
        // any letter seen twice fails the test.
        QStringList letters;
        for (QAction* item : bar->actions().at(1)->menu()->actions()) {
            const qsizetype amp = item->text().indexOf(u'&');
            if (item->isSeparator() || amp < 0 || amp + 1 >= item->text().size())
                continue;
            const QString letter = item->text().mid(amp + 1, 1).toUpper();
            EXPECT_FALSE(letters.contains(letter)) << item->text().toStdString();
            letters << letter;
        }
    }

    // Tooltip: the ToolBar text and the shortcut in brackets.
    const QString open = languageText(language, langkeys::ToolBar, 1);
    // The shortcut follows the text directly with no space. Commands without a shortcut, such as
    // AddRecord, show the text alone.
    EXPECT_EQ(app.commandAction(cmd::FileOpen)->toolTip(), open + QStringLiteral("(Ctrl+O)"));
    EXPECT_EQ(app.commandAction(cmd::PrintCurves)->toolTip(),
              languageText(language, langkeys::ToolBar, 8) + QStringLiteral("(Ctrl+R)"));
    EXPECT_EQ(app.commandAction(cmd::AddRecord)->toolTip(), languageText(language, langkeys::ToolBar, 5));
    EXPECT_EQ(app.commandAction(cmd::MergeFiles)->toolTip(), languageText(language, langkeys::ToolBar, 15));
    EXPECT_EQ(app.commandAction(cmd::AlarmAnalysis)->toolTip(), languageText(language, langkeys::ToolBar, 16));
    EXPECT_EQ(app.commandAction(cmd::AlarmAnalysis)->text(),
              languageText(language, langkeys::AlarmAnalysis, langkeys::AlarmAnalysisKey::MenuItem));

    // Prompts: the table's key, or the idle prompt for everything else.
    EXPECT_EQ(app.commandAction(cmd::LastPage)->statusTip(), languageText(language, langkeys::StatusBar, 13));
    // FileSave has no prompt of its own, so it gets the idle prompt, key 0, which is also what the
    // status bar shows at start.
    EXPECT_EQ(app.commandAction(cmd::FileSave)->statusTip(), languageText(language, langkeys::StatusBar, 0));
    EXPECT_EQ(frame->statusBar()->currentMessage(), languageText(language, langkeys::StatusBar, 0));

    // The selectors' places and texts.
    EXPECT_EQ(frame->languageSelector()->count(), 8);
    // The last of the eight entries, at index 7, reads "Language8".
    EXPECT_EQ(frame->languageSelector()->itemText(7), QStringLiteral("Language8"));
    // No alarm file in front: nothing to choose, and no "Language1" shown.
    EXPECT_EQ(frame->languageSelector()->currentIndex(), -1);
    EXPECT_FALSE(frame->languageSelector()->isEnabled());
    // The page selector has a fixed width of 104 pixels.
    EXPECT_EQ(frame->pageSelector()->width(), 104);
}

// Runs the menu text test once for each language id, 0 and 1.
INSTANTIATE_TEST_SUITE_P(BothLanguages, MenuTexts, ::testing::Values(0, 1));

TEST(Toolbar, ButtonsInOrderWithTheSelectorsInTheirPlaces)
{
    WorkFolder work;
    TestApp app;
    ASSERT_TRUE(app.start(work.path(QStringLiteral("bin"))));
    auto* frame = static_cast<CMainFrame*>(app.mainFrame());
    QStringList order;
    // Builds one line with "|" for each separator, the object name for the two selector widgets,
    // and the command id from the action data for everything else.
    for (QAction* action : frame->toolBar()->actions()) {
        if (action->isSeparator())
            order << QStringLiteral("|");
        else if (QWidget* w = frame->toolBar()->widgetForAction(action);
                 w == frame->pageSelector() || w == frame->languageSelector())
            order << w->objectName();
        else
            order << QString::number(action->data().toInt());
    }
    EXPECT_EQ(order.join(u' '),
              QStringLiteral("57601 32870 32871 32876 33130 | 32957 32958 | 57607 32877 57664 | 1053 1054 32931 "
                             "pageSelector 32933 1056 1057 32954 32959 | 32960 languageSelector 32961"));
    // Each of these commands must have an icon on its action.
    for (int command : {cmd::FileOpen, cmd::ShowReport, cmd::DrawCurves, cmd::AlarmAnalysis, cmd::AddRecord,
                        cmd::FirstPage, cmd::RowsPerPage, cmd::MergeFiles, cmd::AppAbout})
        EXPECT_FALSE(app.commandAction(command)->icon().isNull()) << command;
}

// Traced cases: "Open file (Ctrl+O)" keeps "(Ctrl+O)" after the text. A tip with no brackets, or
// one that is only "(Ctrl+O)", leaves the text alone. "Page (x)" with empty text gives "(x)".
// All-empty input gives an empty tip.
TEST(Toolbar, ToolTipKeepsOnlyTheBracketedPartOfTheStandardTip)
{
    const struct {
        int command;
        const char* libraryTip;
        const char* text;
        const char* expected;
    } cases[] = {
        {cmd::FileOpen, "Open file (Ctrl+O)", "打开", "打开(Ctrl+O)"},
        {cmd::FileOpen, "Open file", "打开", "打开"},
        {cmd::FileOpen, "(Ctrl+O)", "打开", "打开"},
        {cmd::PageLabelBefore, "Page (x)", "", "(x)"},
        {cmd::PageLabelBefore, "", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMainToolBar::toolTipFor(c.command, QString::fromUtf8(c.libraryTip), QString::fromUtf8(c.text)),
                  QString::fromUtf8(c.expected))
            << c.libraryTip;
}

// The page buttons were grey outlines whether enabled or not, so they looked
// disabled while they worked.
TEST(Toolbar, EnabledButtonsLookOtherThanDisabledOnes)
{
    WorkFolder work;
    TestApp app;
    ASSERT_TRUE(app.start(work.path(QStringLiteral("bin"))));
    // The share of clearly coloured pixels (saturation over a third).
    const auto colouredShare = [](const QPixmap& pixmap) {
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        int opaque = 0;
        int coloured = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() < 128)
                    continue;
                ++opaque;
                coloured += c.hsvSaturation() > 85 ? 1 : 0;
            }
        }
        return opaque ? double(coloured) / opaque : 0.0;
    };
    for (int id : {cmd::FirstPage, cmd::PreviousPage, cmd::NextPage, cmd::LastPage, cmd::AddRecord,
                   cmd::DeleteRecord}) {
        const QIcon icon = app.commandAction(id)->icon();
        // The normal icon must be more than 30% coloured and the disabled one less than 5%.
        EXPECT_GT(colouredShare(icon.pixmap(20, QIcon::Normal)), 0.3) << id;
        EXPECT_LT(colouredShare(icon.pixmap(20, QIcon::Disabled)), 0.05) << id;
    }
}

TEST(CommandStates, WithNoDocumentOnlyApplicationCommandsAreUsable)
{
    WorkFolder work;
    TestApp app;
    ASSERT_TRUE(app.start(work.path(QStringLiteral("bin"))));
    auto* frame = static_cast<CMainFrame*>(app.mainFrame());
    // Action states are refreshed before checking, because start-up alone does not settle them for
    // this test.
    frame->updateCommandUI();
    const struct {
        int command;
        bool enabled;
    } cases[] = {
        {cmd::FileOpen, true},       {cmd::AppAbout, true},        {cmd::RowsPerPage, true},
        {cmd::FilePrintSetup, true}, {cmd::AppExit, true},         {cmd::ViewToolbar, true},
        {cmd::ViewStatusBar, true},  {cmd::LanguageChinese, true}, {cmd::LanguageEnglish, true},
        {cmd::FirstPage, false},     {cmd::PreviousPage, false},   {cmd::NextPage, false},
        {cmd::LastPage, false},      {cmd::ShowReport, false},     {cmd::DrawCurves, false},
        {cmd::CurveSettings, false}, {cmd::AddRecord, false},      {cmd::DeleteRecord, false},
        {cmd::FilePrint, false},     {cmd::PrintCurves, false},    {cmd::FilePrintPreview, false},
        {cmd::Query, false},         {cmd::ExportPageCsv, false},  {cmd::ExportAllCsv, false},
        {cmd::ImportCsv, true},      {cmd::FileClose, false},      {cmd::FileSave, false},
        {cmd::PageLabelBefore, false}, {cmd::PageLabelAfter, false},
        {cmd::LanguageLabelBefore, false}, {cmd::LanguageLabelAfter, false},
        {cmd::FileMruFirst, false},  {cmd::AlarmAnalysis, false},
    };
    // ImportCsv is the one document command listed as enabled with no document open.
    for (const auto& c : cases)
        EXPECT_EQ(app.commandAction(c.command)->isEnabled(), c.enabled) << c.command;
    EXPECT_FALSE(frame->pageSelector()->isEnabled());
    EXPECT_FALSE(frame->languageSelector()->isEnabled());
    // The toolbar is visible at start, so its View action is checked.
    EXPECT_TRUE(app.commandAction(cmd::ViewToolbar)->isChecked());

    // A disabled command does not run from its key either.
    EXPECT_FALSE(frame->routeCommand(cmd::NextPage));
}

// Several keys are joined by commas in the action's order, and an empty string means the command
// has no shortcut.
TEST(CommandStates, ShortcutsFollowTheAcceleratorTableFirstEntryWins)
{
    WorkFolder work;
    TestApp app;
    ASSERT_TRUE(app.start(work.path(QStringLiteral("bin"))));
    const struct {
        int command;
        const char* keys;
    } cases[] = {
        {cmd::AppExit, "Ctrl+X"},        {cmd::PrintCurves, "Ctrl+R"}, {cmd::FileClose, "Shift+C"},
        {cmd::FileOpen, "Ctrl+O"},       {cmd::FilePrint, "Ctrl+P"},   {cmd::FilePrintPreview, "Shift+V"},
        {cmd::FilePrintSetup, "Shift+R"}, {cmd::FileSave, "Ctrl+S"},   {cmd::Query, "Ctrl+E"},
        {cmd::EditCut, ""},              {cmd::EditPaste, ""},         {cmd::EditUndo, ""},
        {cmd::FileNew, ""},
        // Copy has a handler (the grid's selection); a cell editor still
        // takes the key first.
        {cmd::EditCopy, "Ctrl+Ins,Ctrl+C"},
        // Keys beside the table.
        {cmd::PreviousPage, "Ctrl+PgUp,Alt+Left"}, {cmd::NextPage, "Ctrl+PgDown,Alt+Right"},
        {cmd::FirstRecord, "Ctrl+Home"}, {cmd::LastRecord, "Ctrl+End"}, {cmd::GotoPage, "Ctrl+G"},
        {cmd::FirstPage, ""},            {cmd::LastPage, ""},
        {cmd::EditFind, "Ctrl+F"},
    };
    for (const auto& c : cases) {
        QStringList keys;
        // QKeySequence::toString gives portable text such as "Ctrl+PgUp".
        for (const QKeySequence& k : app.commandAction(c.command)->shortcuts())
            keys << k.toString();
        EXPECT_EQ(keys.join(u','), QString::fromLatin1(c.keys)) << c.command;
    }
}

TEST(RecentFiles, KeepsFourNewestFirstAndDropsAFileThatNoLongerOpens)
{
    WorkFolder work;
    TestApp app;
    ASSERT_TRUE(app.start(work.path(QStringLiteral("bin"))));
    // After five additions the list is f5, f4, f3, f2, and f1 has fallen off. Adding f3 again
    // moves it to the front: f3, f5, f4, f2.
    for (int i = 1; i <= 5; ++i)
        app.AddToRecentFileList(work.path(QStringLiteral("f%1.db").arg(i)));
    app.AddToRecentFileList(work.path(QStringLiteral("f3.db")));
    EXPECT_EQ(app.recentFileList().files(),
              QStringList({work.path(QStringLiteral("f3.db")), work.path(QStringLiteral("f5.db")),
                           work.path(QStringLiteral("f4.db")), work.path(QStringLiteral("f2.db"))}));
    app.mainFrame()->updateCommandUI();
    EXPECT_TRUE(app.commandAction(cmd::FileMruFirst)->isEnabled());
    // The recent files menu has one action per entry.
    EXPECT_EQ(app.recentFilesMenu()->actions().size(), 4);

    // Read back by the next run.
    {
        // The organisation and application names select the store. WorkFolder points that store
        // into the temporary folder, and File1 holds the newest entry.
        QSettings settings(QStringLiteral("VantrelTool"), QStringLiteral("VantrelTool"));
        EXPECT_EQ(settings.value(QStringLiteral("Recent File List/File1")).toString(),
                  work.path(QStringLiteral("f3.db")));
    }

    // None of these files exists: choosing one removes it from the list.
    app.OnOpenRecentFile(0);
    EXPECT_EQ(app.recentFileList().files().size(), 3);
    EXPECT_FALSE(app.recentFileList().files().contains(work.path(QStringLiteral("f3.db"))));
}

} // namespace
