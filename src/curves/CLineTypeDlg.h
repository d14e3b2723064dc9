#pragma once
#include <QDialog>

#include <array>

class CLineSample;
class QPushButton;

// The line type picker: five drawn sample lines, solid to dash-dot-dot.
// A click on a sample is the choice and closes the dialog with Accepted;
// Cancel (or closing the window) leaves lineType unset.
class CLineTypeDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CLineTypeDlg(QWidget* parent = nullptr);

    // The picked line type, 0 to 4; -1 until a sample is clicked.
    int lineType = -1;

    std::array<CLineSample*, 5> samples{};
    QPushButton* cancelButton = nullptr;
};
