#pragma once
#include <QKeySequence>

#include <vector>

// The document menu (File, View, Language, Help) and the accelerator
// table, as data. The menu texts are numbered over the whole menu in this
// order, so the order here is the numbering of the language files.
namespace menulayout {

struct TopMenu {
    // Command ids of the items in order; 0 is a separator.
    std::vector<int> items;
};

const std::vector<TopMenu>& documentMenu();

// Items this program added to the menu take their texts from a module of
// their own area (the workbook and PDF items from "ExportDlg", the overview
// items from "LineChart" and "GoToTimeDlg", Allow Editing from "OtherMsg", Alarm Analysis from "AlarmAnalysis")
// instead of the menu's
// numbering, so the numbered texts of the language files keep their keys.
struct OwnText {
    const char16_t* module = nullptr; // null for a numbered item
    int key = 0;
};
OwnText ownText(int command);

struct Accelerator {
    QKeySequence keys;
    int command;
};

// In table order; the first entry of a key wins.
const std::vector<Accelerator>& accelerators();

// The commands some handler of the program serves. Keys of the other
// entries (cut, paste, undo, new, next and previous pane) are left to the
// focused widget, which gives a cell editor its usual editing keys where a
// frame-wide key would do nothing. Copy is served (the grid's selection);
// a line edit with the focus still takes Ctrl+C for itself.
bool isServedCommand(int command);

// Keys a user of a record viewer expects, beside the accelerator table:
// pages (Ctrl+PgUp/PgDn, Alt+Left/Right), the first and the last record of
// the file (Ctrl+Home/End, as a spreadsheet's first and last row), the page
// selector (Ctrl+G) and the find bar (Ctrl+F).
const std::vector<Accelerator>& navigationKeys();

} // namespace menulayout
