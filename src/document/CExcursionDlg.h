#pragma once
#include "store/CExcursionSearch.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;

// Asks what to look for in a sample file: a value column, an upper and/or
// a lower limit, and the shortest run worth listing. The limits start as
// the curve settings' fixed value range where one is set (the band the
// engineer already watches), else as the ones asked for last in this run.
class CExcursionDlg : public QDialog
{
    Q_OBJECT
public:
    // `rangeMin`/`rangeMax`: the curve settings' fixed range, empty texts
    // when the curves scale themselves.
    CExcursionDlg(const QStringList& valueColumns, const QString& rangeMin, const QString& rangeMax,
                  QWidget* parent = nullptr);

    // Checks the entries; on success `limits` holds them and the dialog
    // closes with Accepted, else a message says what is wrong.
    void OnOK();

    ExcursionLimits limits;

    QComboBox* columnBox = nullptr;
    QCheckBox* aboveBox = nullptr;
    QLineEdit* aboveEdit = nullptr;
    QCheckBox* belowBox = nullptr;
    QLineEdit* belowEdit = nullptr;
    QDoubleSpinBox* minSeconds = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

private:
    static ExcursionLimits lastAsked;
};
