#pragma once
#include "document/CVantrelDoc.h"

#include <QDialog>

#include <list>
#include <map>
#include <vector>

class CLineSample;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// InfoDlg texts of the range checks, in the order the checks run.
namespace CurveSetInfo {
inline constexpr int UpperLimitInvalid = 19;
inline constexpr int LowerLimitInvalid = 20;
inline constexpr int UnitInvalid = 21;
inline constexpr int LimitsOutOfOrder = 22;
} // namespace CurveSetInfo

// The history curve settings: which value columns are drawn, each curve's
// colour and line type, the sampling interval and the value range. The
// dialog works on copies of the document's curve list and styles; the
// command copies them back when the dialog is accepted. OK writes the range
// into the document and the LineSet section of the settings file, once
// every range text has passed its check; Cancel changes nothing.
class CCurveSetDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CCurveSetDlg(CVantrelDoc& doc, QWidget* parent = nullptr);

    // Command 32876 on `doc`: refuses files without samples, runs the
    // dialog and, when it is accepted, hands its settings to the document
    // and the curve view.
    static void OnCurveSettings(CVantrelDoc& doc, QWidget* owner);

    // The last sampling interval accepted in any document of this run; -1
    // until one is. It lives as long as the process and is never stored.
    static int lastSampleInterval;

    void OnOK();

    std::list<CurveSelection> curveList;
    std::map<QString, CurveStyle> curveStyles;
    int currentColour = 0;
    int currentLineType = 0;
    int rangeType = 0;
    int currentEntry = -1;

    QListWidget* curveListBox = nullptr;
    QPushButton* colourButton = nullptr;
    CLineSample* lineSample = nullptr;
    QLineEdit* intervalEdit = nullptr;
    QComboBox* rangeCombo = nullptr;
    QLineEdit* upperEdit = nullptr;
    QLineEdit* lowerEdit = nullptr;
    QLineEdit* unitEdit = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

private:
    void OnInitDialog();
    void OnSelectionChanged(int row);
    void OnCheckChanged(QListWidgetItem* item);
    void OnColourButton();
    void OnLineTypeFrame();
    // Shows the limit fields for a fixed range and hides them for an
    // automatic one; a change by the user to the fixed range resets the
    // unit to "0.0".
    void OnRangeTypeChanged(int index, bool byUser);
    void showCurrentStyle();
    CurveStyle& styleOf(int entry);
    CurveSelection* selectionOf(int entry);
    void refuse(int infoKey, QLineEdit* field);

    CVantrelDoc& document;
    // The page column of each list item: the list shows the value columns
    // only, never the record key or the time.
    std::vector<int> itemColumns;
    QGroupBox* propertiesBox = nullptr;
    std::vector<QWidget*> limitFields;
    QLabel* curvesLabel = nullptr;
    QLabel* colourLabel = nullptr;
    QLabel* lineTypeLabel = nullptr;
    QLabel* intervalLabel = nullptr;
    QLabel* rangeLabel = nullptr;
    QLabel* upperLabel = nullptr;
    QLabel* lowerLabel = nullptr;
    QLabel* unitLabel = nullptr;
};
