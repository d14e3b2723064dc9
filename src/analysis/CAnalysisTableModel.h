#pragma once
#include <QAbstractTableModel>
#include <QString>

struct AnalysisTable;

// One table of the analysis report (AnalysisTable) for a table view, read
// by position: no item per cell is made, so a list of thousands of
// standing alarms is shown at once. It keeps no copy: the view that owns
// the report resets the model whenever it replaces it.
class CAnalysisTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit CAnalysisTableModel(QObject* parent = nullptr);

    // Shows `table` (null: nothing); `verdictColumn` is coloured, red where
    // the row is marked and green where it is not (-1: none); rows that
    // lead to a record show `rowToolTip`.
    void setTable(const AnalysisTable* table, int verdictColumn = -1, const QString& rowToolTip = QString());

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const AnalysisTable* shown = nullptr;
    int verdict = -1;
    QString toolTip;
};
