#pragma once
#include <QString>
#include <QStringList>

#include <vector>

class CDataOperator;
struct RecordPage;

// What the printed report shows: the title, the rows of one page with its
// column names, which column is the record time, and the footer's format.
// The page is the store's (not copied); it must outlive the print job.
struct ReportPrintSource {
    QString title;
    const RecordPage* page = nullptr;
    // The page column printed beside the key on every printed page. The
    // file decides where its times are (CollectTime need not follow the
    // key), so a value column is never printed in the time column's place.
    int timeColumn = 1;
    int timeWidth = 950;
    // The footer: "%d" this page, "%d" the number of pages.
    QString footerFormat;

    // The report of the store's current page, with the time column and its
    // width as the file stores its times.
    static ReportPrintSource fromStore(const CDataOperator& store, const QString& title,
                                       const QString& footerFormat);

    // Enough to print: a title, rows and at least the key, the time and one
    // value column.
    bool hasData() const;
    int rowCount() const;
    const QStringList& columns() const;
    // Every page column but the key and the time column, in page order.
    std::vector<int> valueColumns() const;
    // The text of `column` (0 the key) of row `row` as the grid shows it.
    QString cell(int row, int column) const;
};
