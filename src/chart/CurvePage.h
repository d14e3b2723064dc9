#pragma once
#include <QString>
#include <QStringList>

#include <vector>

class CDataOperator;
struct RecordPage;

// What the curves draw of one page, read once per build: the record time
// of every row (the time axis labels) and the values of the drawn rows per
// value column. The page itself stays with the store; the times share
// their text with it.
struct CurvePage {
    struct Column {
        int pageColumn = 0;
        QString name;
        std::vector<double> values;
    };

    // Drawn rows are the page positions 0, step, 2 step, …; point i of a
    // curve lies at x = i * step, so the time axis spans the page whatever
    // the sampling.
    int step = 1;
    QStringList times;
    std::vector<Column> columns;

    int pointCount() const { return columns.empty() ? 0 : int(columns.front().values.size()); }

    // Reads `page`, whose record times are in page column `timeColumn`. A
    // sampling interval n > 0 keeps the rows at positions 0, n, 2n, …; 0 or
    // less keeps every row. A cell is drawn as the number it begins with
    // (0 for none).
    static CurvePage fromPage(const RecordPage& page, int timeColumn, int sampleInterval);
    // The store's current page, with its time column where the store's
    // rules put it.
    static CurvePage fromStore(const CDataOperator& store, int sampleInterval);
};

// The page columns drawn as curves, in page order: every column but the
// record key (0) and the time column.
std::vector<int> curveValueColumns(const RecordPage& page, int timeColumn);
