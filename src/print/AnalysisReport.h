#pragma once
#include "alarms/AlarmFigures.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

struct OperationLogFigures;

// A table of the analysis report: as the analysis view shows it and as the
// printed report prints it, so both say the same in the same words.
struct AnalysisTable {
    QString title;
    // A shorter name for a tab of the view; empty: the title.
    QString tab;
    QStringList columns;
    std::vector<QStringList> rows;
    // Per row, whether it is marked (a figure beyond the guide): the view
    // colours it, the printed report prints it bold. Empty: none.
    std::vector<bool> marked;
    // Per row, the alarm record it leads to in the report grid (the first
    // of its interval, of its ID, of its burst). Empty: rows lead nowhere.
    std::vector<AlarmRecordRef> records;
    // Columns of numbers, right-aligned.
    std::vector<int> numberColumns;
    // The column whose texts are cut short where the paper is too narrow
    // (an alarm's text, a user's name); -1 for none.
    int elasticColumn = -1;

    bool isNumberColumn(int column) const;
};

// What the analysis of one file says: a title, a few summary lines, the
// figures table, a chart (drawn by the caller, who owns it) and the lists.
struct AnalysisReport {
    enum class Kind { Alarms, OperationLog };
    Kind kind = Kind::Alarms;
    QString title;
    // Label and value, one line each: alarms raised, the period, …
    std::vector<std::pair<QString, QString>> summary;
    // A line under the summary (the guide's 30 days), or empty.
    QString note;
    AnalysisTable figures;
    std::vector<AnalysisTable> lists;
    // The footer: "%d" this page, "%d" the number of pages.
    QString footerFormat;
    // What an empty list says ("None.").
    QString emptyList;
};

// The alarm texts of one language, by alarm ID.
using AlarmTextsById = std::map<QString, QString>;

// The report of an alarm analysis in the running language (langText):
// the figures beside ISA-18.2's recommended ones, each marked within or
// beyond; the top-10 IDs with their texts from `texts`; the chattering
// and the standing alarms. `fileTitle` names the file in the title.
AnalysisReport alarmAnalysisReport(const AlarmFigures& figures, const AlarmTextsById& texts,
                                   const QString& fileTitle, const QString& footerFormat);

// The summary of an operation log: actions per user, per operation, per
// user and operation, and per hour of the day.
AnalysisReport operationLogReport(const OperationLogFigures& figures, const QString& fileTitle,
                                  const QString& footerFormat);

// A duration in the running language's units: "45 s", "3.5 min", "26.0 h", "3.2 d".
QString durationText(qint64 seconds);
