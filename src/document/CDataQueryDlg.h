#pragma once
#include <QDateTime>
#include <QDialog>

#include <functional>

class CDateTimePicker;
class QLabel;
class QPushButton;

// The query dialog: the start and end time of the records to extract, to
// the second. The range accepted last is remembered for the rest of the
// run and shown the next time; the first time the pickers show the range
// the caller suggests (the file's first and last record), or now.
//
// A range is refused in the dialog, which stays open for the user to mend
// it: a start after the end, and whatever the caller's check refuses (a
// range without records).
class CDataQueryDlg : public QDialog
{
    Q_OBJECT
public:
    // Runs the range; false keeps the dialog open (the check has said why).
    using RangeCheck = std::function<bool(const QDateTime& start, const QDateTime& end)>;

    // `first` and `last` are shown while no range was accepted in this run.
    explicit CDataQueryDlg(QWidget* parent = nullptr, const QDateTime& first = {}, const QDateTime& last = {});

    void setRangeCheck(RangeCheck check) { rangeCheck = std::move(check); }

    // Reads both pickers; a start after the end is refused (QueryDlg 5)
    // with the dialog left open. Otherwise remembers the range, puts it
    // into startTime and endTime and closes with Accepted unless the range
    // check keeps the dialog open.
    void OnOK();

    // The remembered range; invalid until the first query is accepted.
    static QDateTime lastStart;
    static QDateTime lastEnd;

    QDateTime startTime;
    QDateTime endTime;
    CDateTimePicker* startPicker = nullptr;
    CDateTimePicker* endPicker = nullptr;
    QLabel* startLabel = nullptr;
    QLabel* endLabel = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

private:
    void OnInitDialog(const QDateTime& first, const QDateTime& last);

    RangeCheck rangeCheck;
};
