/*
 * Holds the document menu, the per-item text sources, the accelerator and navigation key tables,
 * and the list of commands the frame serves, as static data built on first use. documentMenu gives
 * the item order that numbers the menu texts. ownText picks the commands that take their text from
 * another language module instead. The key tables pair each key sequence with a command id, and
 * isServedCommand decides which of those keys the frame claims.
 */
#include "app/MenuLayout.h"

#include "docview/CommandIds.h"
#include "i18n/LangKeys.h"

namespace menulayout {

const std::vector<TopMenu>& documentMenu()
{
    // A function-local static is built once, on the first call, and every caller gets a reference
    // to that same vector. Its four entries are File, View, Language and Help, in that order.
    static const std::vector<TopMenu> menu = {
        {{cmd::FileOpen, cmd::FileClose, cmd::FileSave, 0, cmd::ImportCsv, cmd::ExportPageCsv,
          cmd::ExportAllCsv, cmd::ExportPageXlsx, cmd::ExportAllXlsx, 0, cmd::FilePrint, cmd::PrintCurves, cmd::Query, cmd::FilePrintPreview,
          cmd::FilePrintSetup, cmd::ExportPdf, 0, cmd::FileMruFirst, 0, cmd::AppExit}},
        {{cmd::ViewToolbar, cmd::ViewStatusBar, cmd::DrawCurves, cmd::CurveSettings, cmd::ShowReport,
          cmd::AlarmAnalysis, cmd::AllowEditing, 0, cmd::ShowOverview, cmd::GoToTime, cmd::FindExcursions, cmd::FollowTime}},
        {{cmd::LanguageChinese, cmd::LanguageEnglish}},
        {{cmd::AppAbout}},
    };
    return menu;
}

// Unlisted commands return an empty OwnText whose module is null and key 0, meaning the item keeps
// its numbered text.
OwnText ownText(int command)
{
    switch (command) {
    case cmd::ExportPageXlsx:
        return {langkeys::ExportDlg, langkeys::ExportDlgKey::SavePageWorkbook};
    case cmd::ExportAllXlsx:
        return {langkeys::ExportDlg, langkeys::ExportDlgKey::SaveAllWorkbook};
    case cmd::ExportPdf:
        return {langkeys::ExportDlg, langkeys::ExportDlgKey::ExportPdfItem};
    case cmd::ShowOverview:
        return {langkeys::LineChart, langkeys::LineChartKey::ShowOverview};
    case cmd::GoToTime:
        return {langkeys::GoToTimeDlg, langkeys::GoToTimeDlgKey::MenuItem};
    case cmd::AllowEditing:
        return {langkeys::OtherMsg, langkeys::OtherMsgKey::AllowEditing};
    case cmd::AlarmAnalysis:
        return {langkeys::AlarmAnalysis, langkeys::AlarmAnalysisKey::MenuItem};
    case cmd::FindExcursions:
        return {langkeys::Excursions, langkeys::ExcursionsKey::MenuItem};
    case cmd::FollowTime:
        return {langkeys::WindowMenu, langkeys::WindowMenuKey::FollowTime};
    default:
        return {};
    }
}

const std::vector<Accelerator>& accelerators()
{
    // Some commands have several keys, such as EditCopy on both Ctrl+C and Ctrl+Insert. Ctrl+X is
    // listed for both AppExit and EditCut.
    static const std::vector<Accelerator> table = {
        {QKeySequence(Qt::CTRL | Qt::Key_X), cmd::AppExit},
        {QKeySequence(Qt::CTRL | Qt::Key_R), cmd::PrintCurves},
        {QKeySequence(Qt::SHIFT | Qt::Key_Insert), cmd::EditPaste},
        {QKeySequence(Qt::ALT | Qt::Key_Backspace), cmd::EditUndo},
        {QKeySequence(Qt::CTRL | Qt::Key_Z), cmd::EditUndo},
        {QKeySequence(Qt::SHIFT | Qt::Key_C), cmd::FileClose},
        {QKeySequence(Qt::CTRL | Qt::Key_N), cmd::FileNew},
        {QKeySequence(Qt::CTRL | Qt::Key_O), cmd::FileOpen},
        {QKeySequence(Qt::CTRL | Qt::Key_P), cmd::FilePrint},
        {QKeySequence(Qt::SHIFT | Qt::Key_V), cmd::FilePrintPreview},
        {QKeySequence(Qt::SHIFT | Qt::Key_R), cmd::FilePrintSetup},
        {QKeySequence(Qt::CTRL | Qt::Key_S), cmd::FileSave},
        {QKeySequence(Qt::Key_F6), cmd::NextPane},
        {QKeySequence(Qt::SHIFT | Qt::Key_F6), cmd::PrevPane},
        {QKeySequence(Qt::CTRL | Qt::Key_E), cmd::Query},
        {QKeySequence(Qt::CTRL | Qt::Key_T), cmd::GoToTime},
        {QKeySequence(Qt::CTRL | Qt::Key_X), cmd::EditCut},
        {QKeySequence(Qt::SHIFT | Qt::Key_Delete), cmd::EditCut},
        {QKeySequence(Qt::CTRL | Qt::Key_Insert), cmd::EditCopy},
        {QKeySequence(Qt::CTRL | Qt::Key_C), cmd::EditCopy},
        {QKeySequence(Qt::CTRL | Qt::Key_V), cmd::EditPaste},
    };
    return table;
}

const std::vector<Accelerator>& navigationKeys()
{
    // Kept apart from the accelerator table. Ctrl+PgUp and Alt+Left both go to PreviousPage, and
    // their right-hand counterparts both go to NextPage.
    static const std::vector<Accelerator> keys = {
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), cmd::PreviousPage},
        {QKeySequence(Qt::ALT | Qt::Key_Left), cmd::PreviousPage},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), cmd::NextPage},
        {QKeySequence(Qt::ALT | Qt::Key_Right), cmd::NextPage},
        {QKeySequence(Qt::CTRL | Qt::Key_Home), cmd::FirstRecord},
        {QKeySequence(Qt::CTRL | Qt::Key_End), cmd::LastRecord},
        {QKeySequence(Qt::CTRL | Qt::Key_G), cmd::GotoPage},
        {QKeySequence(Qt::CTRL | Qt::Key_F), cmd::EditFind},
    };
    return keys;
}

bool isServedCommand(int command)
{
    // Only these six commands return false; any other id, including ones in no table, counts as
    // served.
    switch (command) {
    case cmd::EditPaste:
    case cmd::EditUndo:
    case cmd::EditCut:
    case cmd::FileNew:
    case cmd::NextPane:
    case cmd::PrevPane:
        return false;
    default:
        return true;
    }
}

} // namespace menulayout
