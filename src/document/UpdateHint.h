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
