#pragma once
#include <QString>

#include <vector>

// Every module name and key the program looks up in the language files, in
// one place, so that a test can check both language files against it.
namespace langkeys {

// Module names; they must match the `Name` attributes exactly.
inline constexpr char16_t LanguageIndex[] = u"language"; // index file only
inline constexpr char16_t MenuBarTop[] = u"MenuBarTop";
inline constexpr char16_t MenuBar[] = u"MenuBar";
inline constexpr char16_t ToolBar[] = u"ToolBar";
inline constexpr char16_t StatusBar[] = u"StatusBar";
inline constexpr char16_t OtherMsg[] = u"OtherMsg";
inline constexpr char16_t AboutDlg[] = u"AboutDlg";
inline constexpr char16_t InfoDlg[] = u"InfoDlg";
inline constexpr char16_t ExportDlg[] = u"ExportDlg";
inline constexpr char16_t PrintDlg[] = u"PrintDlg";
inline constexpr char16_t QueryDlg[] = u"QueryDlg";
inline constexpr char16_t LineChart[] = u"LineChart";
inline constexpr char16_t CurveSetDlg[] = u"CurveSetDlg";
inline constexpr char16_t LineTypeDlg[] = u"LineTypeDlg";
inline constexpr char16_t SetMaxRowsDlg[] = u"SetMaxRowsDlg";
inline constexpr char16_t MergeDlg[] = u"MergeDlg";
inline constexpr char16_t GoToTimeDlg[] = u"GoToTimeDlg";
inline constexpr char16_t AlarmAnalysis[] = u"AlarmAnalysis";
inline constexpr char16_t Excursions[] = u"Excursions";
inline constexpr char16_t WindowMenu[] = u"WindowMenu";

// The texts that are used as formats (these three, the delete questions,
// the status bar's and the merge's count). Everything else is shown as it
// is and must hold no '%' at all.
inline constexpr int PageItemFormat = 1;    // OtherMsg: one page number
inline constexpr int PageFooterFormat = 1;  // PrintDlg: this page, page count
inline constexpr int RowsOutOfRange = 1;    // SetMaxRowsDlg: the upper limit

// LineChart: the value axis' name, the refusal for files without samples,
// and the curve chart's context menu with its save dialogs.
namespace LineChartKey {
inline constexpr int ValueAxisName = 1;
inline constexpr int NotSampleData = 2;
inline constexpr int ShowWholePage = 3;
inline constexpr int SavePng = 4;
inline constexpr int SavePdf = 5;
inline constexpr int CopyImage = 6;
inline constexpr int SavePngCaption = 7;
inline constexpr int SavePdfCaption = 8;
// The overview strip under the curves and its context menu.
inline constexpr int ShowOverview = 9;       // the menu item that shows or hides it
inline constexpr int OverviewReading = 10;   // while the scan runs (the percentage follows)
inline constexpr int OverviewFailed = 11;
inline constexpr int OverviewUnavailable = 12; // a file the overview cannot read by rowid
inline constexpr int QuerySelection = 13;    // query the selected time range
inline constexpr int ClearSelection = 14;
inline constexpr int OverviewHint = 15;      // what a click and a drag do
} // namespace LineChartKey

// PrintDlg: the footer (PageFooterFormat), the messages of printing, and
// the save dialog of Export as PDF.
namespace PrintDlgKey {
inline constexpr int PaperTooNarrow = 2;
inline constexpr int SampleDataOnly = 3;
inline constexpr int ExportPdfCaption = 4; // the save dialog of Export as PDF
inline constexpr int PrintFailed = 5;
} // namespace PrintDlgKey

// The status bar prompt for commands outside the toolbar table and for idle.
inline constexpr int IdlePrompt = 0;

// Keys of the messages, by what each says. The texts are the language
// files'; a test checks that both files hold every key listed in allKeys.
namespace InfoDlgKey {
inline constexpr int NoRecords = 2;        // the file holds no records
inline constexpr int LanguageChanged = 3;  // restarting in the new language
inline constexpr int NotADataFile = 4;     // not a data-record file
inline constexpr int NoSuchPage = 6;       // a typed page beyond the last
inline constexpr int NoMoreData = 7;       // before the first page; nothing to export
inline constexpr int AlreadyLastPage = 8;
inline constexpr int PageLoadFailed = 9;
inline constexpr int DeleteQuestion = 10;  // delete record %d?
inline constexpr int DeleteCaption = 11;   // caption of that question
inline constexpr int AddFailed = 12;
inline constexpr int DeleteFailed = 13;
inline constexpr int EditFailed = 14;      // the file did not take the cell
inline constexpr int InvalidValue = 15;    // the text does not suit its column
inline constexpr int KeepChanges = 16;     // the file has been changed (its path follows)
inline constexpr int NoTempFolder = 17;    // every temporary folder name is taken
inline constexpr int DeleteManyQuestion = 23; // delete the %d selected records?
inline constexpr int FileNotFound = 24;    // the file does not exist (the path follows)
// The close question and the recovery offer: two answers that say what
// they do, with the mnemonics K and U in every language.
inline constexpr int KeepButton = 25;      // &Keep the changes
inline constexpr int UndoButton = 26;      // &Undo the changes
inline constexpr int KeepOrUndo = 27;      // keep them or undo them? what undo takes back
inline constexpr int UndoConflict = 28;    // records changed by others since: nothing undone (keys follow)
inline constexpr int UndoFailed = 29;      // the undo failed: nothing undone (the cause follows)
inline constexpr int Recovery = 30;        // the last run ended without closing this file (path follows)
inline constexpr int OpenElsewhere = 31;   // the file is open in another window too
inline constexpr int RecordChanged = 32;   // record %d changed under the edit; the page was read again
inline constexpr int RecordGone = 33;      // record %d is no longer in the file; the page was read again
inline constexpr int EditingOff = 34;      // cells do not edit: how to allow editing
} // namespace InfoDlgKey

namespace QueryDlgKey {
inline constexpr int Title = 1;
inline constexpr int Ok = 2;
inline constexpr int Cancel = 3;
inline constexpr int Prompt = 4;
inline constexpr int StartAfterEnd = 5;
inline constexpr int Failed = 6;
inline constexpr int StartLabel = 7;
inline constexpr int EndLabel = 8;
inline constexpr int SampleDataOnly = 9;
inline constexpr int NoneInRange = 10;     // no record between start and end
} // namespace QueryDlgKey

namespace GoToTimeDlgKey {
inline constexpr int Title = 1;
inline constexpr int Ok = 2;
inline constexpr int Cancel = 3;
inline constexpr int Label = 4;
inline constexpr int NoneAtOrAfter = 5; // no record at or after the time
inline constexpr int Failed = 6;
inline constexpr int MenuItem = 7; // View > Go to Time, with its shortcut after a tab
} // namespace GoToTimeDlgKey

// View > Find Excursions: its dialog and the list beside the curves.
namespace ExcursionsKey {
inline constexpr int Title = 1;
inline constexpr int MenuItem = 2;
inline constexpr int ColumnLabel = 3;
inline constexpr int AboveLabel = 4;
inline constexpr int BelowLabel = 5;
inline constexpr int MinSecondsLabel = 6;
inline constexpr int Ok = 7;
inline constexpr int Cancel = 8;
inline constexpr int NoLimit = 9;
inline constexpr int LimitsCrossed = 10;
inline constexpr int ReadFailed = 11;
inline constexpr int CountLabel = 12;
inline constexpr int SideHeader = 13; // 13 to 18: the list's column headers
inline constexpr int Above = 19;
inline constexpr int Below = 20;
inline constexpr int SaveCsv = 21;
inline constexpr int Close = 22;
inline constexpr int SaveFailed = 23;
inline constexpr int CsvFilter = 24;
} // namespace ExcursionsKey

// The Window menu, its list of windows, and View > Follow Time Across Files.
namespace WindowMenuKey {
inline constexpr int Menu = 1;
inline constexpr int TileHorizontally = 2;
inline constexpr int TileVertically = 3;
inline constexpr int Cascade = 4;
inline constexpr int WindowList = 5;
inline constexpr int ListTitle = 6;
inline constexpr int Activate = 7;
inline constexpr int CloseWindow = 8;
inline constexpr int Done = 9;
inline constexpr int FollowTime = 10;
} // namespace WindowMenuKey

// The status bar's panes and the find bar.
namespace OtherMsgKey {
inline constexpr int RecordCount = 2;      // %d records
inline constexpr int PagePosition = 3;     // page %d of %d
inline constexpr int SelectedKey = 4;      // record %d
inline constexpr int SelectedCount = 5;    // %d records selected
inline constexpr int FindLabel = 6;
inline constexpr int FindNext = 7;
inline constexpr int FindPrevious = 8;
inline constexpr int FindNotFound = 9;
inline constexpr int FindClose = 10;
// View > Allow Editing, and the report grid's context menu.
inline constexpr int AllowEditing = 11;
inline constexpr int ContextCopy = 12;
inline constexpr int ContextAdd = 13;
inline constexpr int ContextDelete = 14;
inline constexpr int ContextFind = 15;
} // namespace OtherMsgKey

// The rows-per-page dialog beside its limit message (RowsOutOfRange), OK
// (2), title (3) and label (4).
namespace SetMaxRowsDlgKey {
inline constexpr int Cancel = 5;
inline constexpr int AppliesLater = 6; // the size holds for files opened afterwards
} // namespace SetMaxRowsDlgKey

// The merge's count of files merged (%d); the merge's other keys are its own.
namespace MergeDlgCountKey {
inline constexpr int MergedCount = 13;
} // namespace MergeDlgCountKey

namespace ExportDlgKey {
inline constexpr int CannotWrite = 3;
inline constexpr int Done = 13;
inline constexpr int SaveTitle = 19;
inline constexpr int ImportTitle = 20;
// The CSV save dialog's file types, one per encoding.
inline constexpr int CsvUtf8Type = 24;
inline constexpr int CsvUtf8BomType = 25;
inline constexpr int CsvGb18030Type = 26;
// The workbook save dialog: its file type and title.
inline constexpr int WorkbookType = 27;
inline constexpr int WorkbookSaveTitle = 28;
// Texts of the menu items outside the menu's numbered texts: the two
// workbook items and Export as PDF.
inline constexpr int SavePageWorkbook = 29;
inline constexpr int SaveAllWorkbook = 30;
inline constexpr int ExportPdfItem = 31;
} // namespace ExportDlgKey

namespace LineChartKey {
inline constexpr int SampleDataOnly = 2;
} // namespace LineChartKey

// Items of module MenuBar whose texts also title the windows of their
// commands.
namespace MenuBarKey {
inline constexpr int ImportCsv = 5;
inline constexpr int SaveAllCsv = 7;
} // namespace MenuBarKey

// The alarm analysis view, its printed report and the operation-log
// summary shown in its place for logs.
namespace AlarmAnalysisKey {
inline constexpr int MenuItem = 1;        // View > Alarm Analysis
inline constexpr int NotAnalysable = 2;   // a file of sampled data
inline constexpr int Reading = 3;         // while the worker reads (the percentage follows)
inline constexpr int Failed = 4;          // what went wrong follows
inline constexpr int AnalyseAgain = 5;   // the button that reads the file again
// The figures table.
inline constexpr int FigureHeader = 6;
inline constexpr int ThisFileHeader = 7;
inline constexpr int GuideHeader = 8;
inline constexpr int VerdictHeader = 9;
inline constexpr int Within = 10;
inline constexpr int Beyond = 11;
inline constexpr int AverageRow = 12;
inline constexpr int MostRow = 13;
inline constexpr int FloodRow = 14;
inline constexpr int Top10Row = 15;
inline constexpr int ChatteringRow = 16;
inline constexpr int StandingRow = 17;
inline constexpr int AckMedianRow = 18;
inline constexpr int AckP90Row = 19;
// The recommended figures, formats of their limits (%d), '%' written "%%".
inline constexpr int GuideAverage = 20;   // %d%d
inline constexpr int GuideMost = 21;      // %d
inline constexpr int GuideFlood = 22;     // %d
inline constexpr int GuideTop10 = 23;     // %d%d
inline constexpr int GuideNone = 24;
inline constexpr int GuideStanding = 25;  // %d
// The summary above the figures.
inline constexpr int AlarmsRaised = 26;
inline constexpr int Period = 27;
inline constexpr int AlarmIds = 28;
inline constexpr int Intervals = 29;
inline constexpr int ShortSpan = 30;      // %d: the days the guide wants
// The lists.
inline constexpr int IdHeader = 31;
inline constexpr int RaisesHeader = 32;
inline constexpr int ShareHeader = 33;
inline constexpr int TextHeader = 34;
inline constexpr int Top10Title = 35;
inline constexpr int ChatteringTitle = 36;
inline constexpr int StandingTitle = 37;
inline constexpr int ChatteringRaisesHeader = 38;
inline constexpr int FirstBurstHeader = 39;
inline constexpr int LongestHeader = 40;
inline constexpr int RaisedAtHeader = 41;
inline constexpr int StateHeader = 42;
inline constexpr int Recovered = 43;
inline constexpr int NeverRecovered = 44;
// Units of a duration.
inline constexpr int Seconds = 45;
inline constexpr int Minutes = 46;
inline constexpr int Hours = 47;
inline constexpr int Days = 48;
// The chart of raises per 10 minutes.
inline constexpr int ChartAxis = 49;
inline constexpr int ChartRaised = 50;
inline constexpr int ChartFlood = 51;
inline constexpr int ShowWholeFile = 52;
inline constexpr int ClickHint = 53;
// Titles of the printed reports.
inline constexpr int AlarmTitle = 54;
inline constexpr int OplogTitle = 55;
// The operation-log summary.
inline constexpr int Actions = 56;
inline constexpr int Users = 57;
inline constexpr int Operations = 58;
inline constexpr int PerUser = 59;
inline constexpr int PerOperation = 60;
inline constexpr int PerUserOperation = 61;
inline constexpr int PerHour = 62;
inline constexpr int UserHeader = 63;
inline constexpr int OperationHeader = 64;
inline constexpr int HourHeader = 65;
// More of the alarm summary.
inline constexpr int Acknowledged = 66;
inline constexpr int NeverRecoveredCount = 67;
inline constexpr int SkippedCells = 68;
inline constexpr int NoneListed = 69;
inline constexpr int CannotShowRecord = 70; // a record the report cannot go to
inline constexpr int NotComputed = 71;      // print asked before the figures are there
} // namespace AlarmAnalysisKey

struct LangKey {
    QString module;
    int key;
    // The conversions the text must hold, in order ("%d%d"), or empty.
    QString placeholders;
};

// Every key of every per-language file (the index file's module "language"
// is not included), in module order.
const std::vector<LangKey>& allKeys();

} // namespace langkeys
