#pragma once
#include <QObject>

// What changed in a document, as UpdateAllViews' hint. Views act on the
// hint instead of comparing what they show with the document: a page read
// again under the same number is still a new page.
enum class UpdateHint : long {
    // Anything may have changed (the framework's first update): show the
    // document afresh.
    Everything = 0,
    // The store holds another page (or the same page read again).
    PageLoaded,
    // Records were added to the page: `first` and `count` give where.
    RecordsAdded,
    // Records were taken out of the page at `first`, `count` of them; the
    // ones behind moved up.
    RecordsDeleted,
    // Cell `column` of record `first` holds a new text.
    CellChanged,
    // The alarm-text language (the document's alarmTextLanguage) changed.
    AlarmTextLanguageChanged,
    // The curve settings were accepted.
    CurveSettingsChanged,
    // The overview of the whole file changed: the scan's progress or end,
    // buckets read again after an edit, the selection, or whether it is
    // shown (the document's overviewShown).
    OverviewChanged,
    // The user asked for record `first` of the page (a moment chosen in the
    // overview, a time gone to): the grid selects it, the curves put the
    // tracking line on it, and on the curve of page column `column` when
    // that is not -1.
    ShowRecord,
    // Editing was allowed or forbidden (View > Allow Editing): the grid
    // takes the setting again.
    EditingChanged,
};

// The records or the cell a hint concerns, passed as UpdateAllViews' hint
// object; positions are into the document's page.
class CPageChange : public QObject
{
public:
    CPageChange(int first, int count, int column) : first(first), count(count), column(column) {}

    const int first;
    const int count;
    const int column;
};
