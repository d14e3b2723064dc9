#pragma once
#include <QDateTime>
#include <QDialog>

class CDateTimePicker;
class QLabel;
class QPushButton;

// Asks for the moment to go to, to the second, in the query dialog's
// picker (a time pasted from the grid or typed in one go is taken whole).
// The time accepted last is offered again for the rest of the run; before
// that, the time given to the constructor (the first record of the page
// shown).
class CGoToTimeDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CGoToTimeDlg(const QDateTime& suggestion, QWidget* parent = nullptr);

    // Takes the picker's time into `time` and the remembered time, then
    // closes with Accepted.
    void OnOK();

    static QDateTime lastTime;

    QDateTime time;
    CDateTimePicker* picker = nullptr;
    QLabel* label = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
};
