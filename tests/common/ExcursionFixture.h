#pragma once
// A sample file with excursions where they are easy to get wrong, and the
// excursions read from it independently: every record through plain SQL,
// walked in rowid order.
#include <QString>
#include <QStringList>

#include <optional>

// 300 records a second apart (or `intervalMs`), Value1 at 50 but for: a
// run above 80 at the first three records, a single record above, a run
// split by a NULL, an empty text, a text that begins with a number ("92abc"),
// a run below 10 with a word in it (which the curves draw as 0), a run
// above that turns straight into one below, a run over a deleted record
// (rowid 61 gone: its neighbours are consecutive), a long run with its
// highest value twice, an INTEGER cell, and a run at the last three records.
// Value2 is text affinity's case: the same values stored as TEXT.
void writeExcursionFile(const QString& path, bool millisecondTimes = false, int intervalMs = 1000);

struct ExcursionQuery {
    QString column = QStringLiteral("Value1");
    std::optional<double> above;
    std::optional<double> below;
    qint64 minMilliseconds = 0;
    QString from; // "YYYY-MM-DD hh:mm:ss", whole seconds
    QString to;
};
// The CSV lines (no header) the search must give.
QStringList independentExcursions(const QString& path, const ExcursionQuery& query, bool millisecondTimes);
