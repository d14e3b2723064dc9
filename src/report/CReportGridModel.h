#pragma once
#include "store/RecordPage.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

// The report grid's cells, read from the store's page in place: row r is
// record r of the page, found by position in constant time, so painting
// the last screen of a 100000-row page costs what the first does and a
// page is held once however many views show it. The model keeps no copy of
// the page, only how many of its rows the view was told about; the view
// tells it what changed (the document's hints), and it passes that on to
// Qt as row insertions, removals and changed cells. data() never touches
// the file.
class CReportGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Called when an in-place edit ends with the row, the column and the
    // text typed; true when the text was taken.
    using EditHandler = std::function<bool(int row, int column, const QString& text)>;

    explicit CReportGridModel(QObject* parent = nullptr);

    // The page to show, owned by the store; null shows nothing. Columns
    // and rows are taken from it at once (a model reset).
    void setPage(const RecordPage* page);
    // The page holds other records (another page, the same page read
    // again). The columns stay, and so do their widths in the view.
    void pageReloaded();
    void recordsInserted(int first, int count);
    void recordsRemoved(int first, int count);
    void cellsChanged(int first, int count, int column);
    // Texts that column 3 shows in place of the alarm text keys it holds
    // (the store's map, not copied); a key without a text shows empty.
    // Null shows the keys.
    void setAlarmTexts(const std::map<QString, QString>* texts);
    void setReadOnly(bool on);
    void setEditHandler(EditHandler handler) { editHandler = std::move(handler); }

    const QStringList& columns() const { return columnNames; }
    bool readOnly() const { return readOnlyGrid; }
    bool showsAlarmTexts() const { return alarmTexts != nullptr; }
    // The record key of row `row`; the row must exist.
    qint64 keyAt(int row) const { return page->records[size_t(row)].key; }
    // Cell text of a column after the key column (1 …), as stored.
    QString cellText(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    // The record of row `row`, or null: between the store's change and the
    // hint that announces it the page may already be shorter.
    const PageRecord* record(int row) const;
    int pageRows() const;

    const RecordPage* page = nullptr;
    QStringList columnNames;
    int rows = 0;
    const std::map<QString, QString>* alarmTexts = nullptr;
    bool readOnlyGrid = true;
    EditHandler editHandler;
};
