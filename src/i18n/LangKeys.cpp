#include "i18n/LangKeys.h"

namespace langkeys {
namespace {

struct KeyRange {
    const char16_t* module;
    int first;
    int last;
    const char16_t* placeholders;
};

// Keys by module, as the windows look them up. Keys left out of a range
// (InfoDlg 1, 5 and 18; most of ExportDlg) are looked up nowhere.
constexpr KeyRange keyRanges[] = {
    {MenuBarTop, 1, 4, u""},      // titles of File, View, Language, Help
    {MenuBar, 1, 25, u""},        // drop-down items, numbered over the whole menu
    {ToolBar, 1, 16, u""},        // tooltips, keyed by the command text table
    {StatusBar, 0, 16, u""},      // 0 idle prompt, 1-16 command prompts
    {OtherMsg, PageItemFormat, PageItemFormat, u"%d"},
    {OtherMsg, 2, 2, u"%d"},      // status bar: record count
    {OtherMsg, 3, 3, u"%d%d"},    // status bar: page n of N
    {OtherMsg, 4, 5, u"%d"},      // status bar: the selected key, the number selected
    {OtherMsg, 6, 10, u""},       // find bar
    {OtherMsg, 11, 15, u""},      // Allow Editing, the grid's context menu
    {AboutDlg, 1, 5, u""},        // caption, OK, upper and lower label, licence
    {InfoDlg, 2, 4, u""},
    {InfoDlg, 6, 9, u""},
    {InfoDlg, InfoDlgKey::DeleteQuestion, InfoDlgKey::DeleteQuestion, u"%d"},
    {InfoDlg, 11, 17, u""},
    {InfoDlg, 19, 22, u""},
    {InfoDlg, InfoDlgKey::DeleteManyQuestion, InfoDlgKey::DeleteManyQuestion, u"%d"},
    {InfoDlg, InfoDlgKey::FileNotFound, InfoDlgKey::FileNotFound, u""},
    {InfoDlg, 25, 31, u""},       // the close question, the undo, the recovery, a second window
    {InfoDlg, InfoDlgKey::RecordChanged, InfoDlgKey::RecordGone, u"%d"},
    {InfoDlg, InfoDlgKey::EditingOff, InfoDlgKey::EditingOff, u""},
    {ExportDlg, 3, 3, u""},
    {ExportDlg, 13, 13, u""},
    {ExportDlg, 19, 31, u""},     // 24-27 file types, 28 workbook dialog, 29-31 menu items
    {PrintDlg, PageFooterFormat, PageFooterFormat, u"%d%d"},
    {PrintDlg, 2, 5, u""},        // narrow paper, sample files only, PDF save dialog, print failed
    {QueryDlg, 1, 10, u""},
    {LineChart, 1, 15, u""},      // axis name, refusal, context menu and its dialogs, overview
    {CurveSetDlg, 1, 14, u""},
    {LineTypeDlg, 1, 2, u""},     // caption, Cancel
    {SetMaxRowsDlg, RowsOutOfRange, RowsOutOfRange, u"%d"},
    {SetMaxRowsDlg, 2, 6, u""},   // OK, title, label, Cancel, when the size applies
    {MergeDlg, 1, 12, u""},
    {MergeDlg, MergeDlgCountKey::MergedCount, MergeDlgCountKey::MergedCount, u"%d"},
    {MergeDlg, 14, 21, u""},      // why a file was left out; open the merged file?
    {GoToTimeDlg, 1, 7, u""},
    {AlarmAnalysis, 1, 19, u""},   // menu item, refusal, progress, figures table
    {AlarmAnalysis, AlarmAnalysisKey::GuideAverage, AlarmAnalysisKey::GuideAverage, u"%d%d"},
    {AlarmAnalysis, AlarmAnalysisKey::GuideMost, AlarmAnalysisKey::GuideFlood, u"%d"},
    {AlarmAnalysis, AlarmAnalysisKey::GuideTop10, AlarmAnalysisKey::GuideTop10, u"%d%d"},
    {AlarmAnalysis, AlarmAnalysisKey::GuideNone, AlarmAnalysisKey::GuideNone, u""},
    {AlarmAnalysis, AlarmAnalysisKey::GuideStanding, AlarmAnalysisKey::GuideStanding, u"%d"},
    {AlarmAnalysis, 26, 29, u""},  // the summary
    {AlarmAnalysis, AlarmAnalysisKey::ShortSpan, AlarmAnalysisKey::ShortSpan, u"%d"},
    {AlarmAnalysis, 31, 71, u""},  // lists, units, chart, titles, operation logs, messages
    {Excursions, 1, 24, u""},
    {WindowMenu, 1, 10, u""},
};

std::vector<LangKey> expand()
{
    std::vector<LangKey> keys;
    for (const KeyRange& range : keyRanges) {
        for (int key = range.first; key <= range.last; ++key)
            keys.push_back({QString::fromUtf16(range.module), key,
                            QString::fromUtf16(range.placeholders)});
    }
    return keys;
}

} // namespace

const std::vector<LangKey>& allKeys()
{
    static const std::vector<LangKey> keys = expand();
    return keys;
}

} // namespace langkeys
