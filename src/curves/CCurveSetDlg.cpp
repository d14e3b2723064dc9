/*
 * Builds and runs the history-curve settings dialog. The constructor lays out the widgets and
 * fills them from the document through OnInitDialog, and connects the list's selection and check
 * signals only afterwards, so filling the list fires neither handler. Each list row maps through
 * itemColumns to a page column, and through selectionOf to the copied curve-list entry, whose name
 * keys the copied style map; colour and line-type edits go into the current row's style. OnOK
 * checks the fixed-range texts, then writes the range to the settings file and the document and
 * keeps the sampling interval. OnCurveSettings then copies the edited lists back and notifies the
 * views.
 */
#include "curves/CCurveSetDlg.h"

#include "curves/CLineSample.h"
#include "curves/CLineTypeDlg.h"
#include "chart/CurveColours.h"
#include "chart/CurvePage.h"
#include "docview/DialogSeam.h"
#include "docview/MessageSeam.h"
#include "util/NumberText.h"
#include "util/Settings.h"
#include "i18n/LangKeys.h"
#include "i18n/LangText.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <iterator>

// Shared by every instance of the dialog; OnInitDialog shows it as 0 while it is still -1.
int CCurveSetDlg::lastSampleInterval = -1;

namespace {

// Dialog texts by key, all from the CurveSetDlg language section.
QString text(int key)
{
    return langText(langkeys::CurveSetDlg, key);
}

} // namespace

// Every widget is parented to the dialog or to the properties box, so Qt deletes them with the
// dialog.
CCurveSetDlg::CCurveSetDlg(CVantrelDoc& doc, QWidget* parent) : QDialog(parent), document(doc)
{
    curvesLabel = new QLabel(this);
    curveListBox = new QListWidget(this);
    curveListBox->setObjectName(QStringLiteral("curveList"));
    curveListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    curveListBox->setMinimumWidth(180);

    propertiesBox = new QGroupBox(this);
    colourLabel = new QLabel(propertiesBox);
    colourButton = new QPushButton(propertiesBox);
    colourButton->setObjectName(QStringLiteral("colourButton"));
    colourButton->setIconSize(QSize(64, 14));
    lineTypeLabel = new QLabel(propertiesBox);
    lineSample = new CLineSample(0, propertiesBox);
    lineSample->setObjectName(QStringLiteral("lineSample"));
    auto* properties = new QFormLayout(propertiesBox);
    properties->addRow(colourLabel, colourButton);
    properties->addRow(lineTypeLabel, lineSample);

    intervalLabel = new QLabel(this);
    intervalEdit = new QLineEdit(this);
    intervalEdit->setObjectName(QStringLiteral("intervalEdit"));
    rangeLabel = new QLabel(this);
    rangeCombo = new QComboBox(this);
    rangeCombo->setObjectName(QStringLiteral("rangeCombo"));
    upperLabel = new QLabel(this);
    upperEdit = new QLineEdit(this);
    upperEdit->setObjectName(QStringLiteral("upperEdit"));
    lowerLabel = new QLabel(this);
    lowerEdit = new QLineEdit(this);
    lowerEdit->setObjectName(QStringLiteral("lowerEdit"));
    unitLabel = new QLabel(this);
    unitEdit = new QLineEdit(this);
    unitEdit->setObjectName(QStringLiteral("unitEdit"));
    // The fields OnRangeTypeChanged shows or hides together; the labels are in it too, so a hidden
    // row leaves no stray label.
    limitFields = {upperLabel, upperEdit, lowerLabel, lowerEdit, unitLabel, unitEdit};

    auto* settings = new QGridLayout;
    int row = 0;
    // The properties box spans both grid columns in row 0, and the label–field pairs follow from
    // row 1.
    settings->addWidget(propertiesBox, row++, 0, 1, 2);
    for (auto [label, field] : {std::pair<QWidget*, QWidget*>{intervalLabel, intervalEdit},
                                {rangeLabel, rangeCombo}, {upperLabel, upperEdit},
                                {lowerLabel, lowerEdit}, {unitLabel, unitEdit}}) {
        settings->addWidget(label, row, 0);
        settings->addWidget(field, row++, 1);
    }
    // The empty row below the last pair takes the spare height, so the pairs stay packed at the
    // top.
    settings->setRowStretch(row, 1);

    auto* left = new QVBoxLayout;
    left->addWidget(curvesLabel);
    left->addWidget(curveListBox, 1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addSpacing(12);
    columns->addLayout(settings, 1);

    okButton = new QPushButton(this);
    okButton->setDefault(true);
    cancelButton = new QPushButton(this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(buttons);
    setMinimumSize(520, 340);

    connect(okButton, &QPushButton::clicked, this, &CCurveSetDlg::OnOK);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(colourButton, &QPushButton::clicked, this, &CCurveSetDlg::OnColourButton);
    connect(lineSample, &CLineSample::clicked, this, &CCurveSetDlg::OnLineTypeFrame);

    // The dialog is filled before the list signals are connected, so clearing and adding items
    // there calls neither OnSelectionChanged nor OnCheckChanged.
    OnInitDialog();

    connect(curveListBox, &QListWidget::currentRowChanged, this, &CCurveSetDlg::OnSelectionChanged);
    connect(curveListBox, &QListWidget::itemChanged, this, &CCurveSetDlg::OnCheckChanged);
    connect(rangeCombo, &QComboBox::activated, this,
            [this](int index) { OnRangeTypeChanged(index, true); });
    // Selecting the first row fires OnSelectionChanged, which loads that curve's colour and line
    // type; an empty list leaves currentEntry at -1.
    curveListBox->setCurrentRow(curveListBox->count() > 0 ? 0 : -1);
}

void CCurveSetDlg::OnInitDialog()
{
    setWindowTitle(text(1));
    curvesLabel->setText(text(2));
    okButton->setText(text(3));
    cancelButton->setText(text(4));
    propertiesBox->setTitle(text(5));
    colourLabel->setText(text(6));
    lineTypeLabel->setText(text(7));
    intervalLabel->setText(text(8));
    rangeLabel->setText(text(9));
    upperLabel->setText(text(10));
    lowerLabel->setText(text(11));
    unitLabel->setText(text(12));

    intervalEdit->setText(QString::number(lastSampleInterval == -1 ? 0 : lastSampleInterval));
    // These are copies: edits change them until OnCurveSettings copies them back after OK.
    curveList = document.curveList;
    curveStyles = document.curveStyles;
    // The view draws a fixed range for range type 1 only; the combo shows
    // what the view will draw.
    rangeType = document.rangeType == 1 ? 1 : 0;
    rangeCombo->clear();
    rangeCombo->addItem(text(13));
    rangeCombo->addItem(text(14));
    rangeCombo->setCurrentIndex(rangeType);
    lowerEdit->setText(document.rangeMin);
    upperEdit->setText(document.rangeMax);
    unitEdit->setText(document.rangeUnit);
    // Passed as not by the user, so the unit text read from the document is kept.
    OnRangeTypeChanged(rangeType, false);

    curveListBox->clear();
    itemColumns.clear();
    // Only the current page's value columns get a row, and a column beyond the copied curve list
    // is skipped, so a row index and its column can differ; itemColumns holds the column of each
    // row.
    for (int column : curveValueColumns(document.page(), document.store().shownTimeColumn())) {
        const CurveSelection* selection = selectionOf(column);
        if (!selection)
            continue;
        auto* item = new QListWidgetItem(selection->name, curveListBox);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(selection->shown ? Qt::Checked : Qt::Unchecked);
        itemColumns.push_back(column);
    }
    showCurrentStyle();
}

// Walks `column` entries into the list from its start, so the cost grows with the column; null for
// a column outside the list.
CurveSelection* CCurveSetDlg::selectionOf(int column)
{
    if (column < 0 || column >= int(curveList.size()))
        return nullptr;
    return &*std::next(curveList.begin(), column);
}

// Turns list row `entry` into its page column and then that column's curve name; two columns with
// the same name therefore share one style.
CurveStyle& CCurveSetDlg::styleOf(int entry)
{
    // A column without a style gets the default one, black and solid.
    return curveStyles[selectionOf(itemColumns[size_t(entry)])->name];
}

void CCurveSetDlg::OnSelectionChanged(int row)
{
    // Any row outside the list, such as -1 when the list is cleared, drops the current entry, and
    // the last colour and line type stay shown.
    currentEntry = row >= 0 && row < int(itemColumns.size()) ? row : -1;
    if (currentEntry >= 0) {
        const CurveStyle& style = styleOf(currentEntry);
        currentColour = style.colour;
        currentLineType = style.lineType;
    }
    showCurrentStyle();
}

void CCurveSetDlg::OnCheckChanged(QListWidgetItem* item)
{
    const int row = curveListBox->row(item);
    if (row < 0 || row >= int(itemColumns.size()))
        return;
    // The check box writes shown as 1 or 0 into the copied selection; the document sees it only
    // after OK.
    if (CurveSelection* selection = selectionOf(itemColumns[size_t(row)]))
        selection->shown = item->checkState() == Qt::Checked ? 1 : 0;
}

void CCurveSetDlg::OnColourButton()
{
    // The picker starts on the shown colour. An accepted colour is stored as an RGB number and,
    // when a row is selected, also in that curve's style.
    QColorDialog chooser(colourFromRgb(currentColour), this);
    if (uilib::runModal(chooser) == QDialog::Accepted) {
        currentColour = rgbFromColour(chooser.currentColor());
        if (currentEntry >= 0)
            styleOf(currentEntry).colour = currentColour;
        lineSample->setFocus();
    }
    showCurrentStyle();
}

void CCurveSetDlg::OnLineTypeFrame()
{
    CLineTypeDlg picker(this);
    // A negative lineType from the picker counts as no choice and keeps the current one.
    if (uilib::runModal(picker) == QDialog::Accepted && picker.lineType >= 0) {
        currentLineType = picker.lineType;
        if (currentEntry >= 0)
            styleOf(currentEntry).lineType = currentLineType;
    }
    showCurrentStyle();
}

void CCurveSetDlg::OnRangeTypeChanged(int index, bool byUser)
{
    // Index 0 is the automatic range; any other index shows the limit fields.
    const bool fixed = index != 0;
    for (QWidget* field : limitFields)
        field->setVisible(fixed);
    if (fixed && byUser)
        unitEdit->setText(QStringLiteral("0.0"));
}

void CCurveSetDlg::showCurrentStyle()
{
    // The button's face is a pixmap the size of its icon, filled with the current colour.
    QPixmap face(colourButton->iconSize());
    face.fill(colourFromRgb(currentColour));
    colourButton->setIcon(face);
    lineSample->setLineType(currentLineType);
}

// Shows InfoDlg text `infoKey`, then focuses the field and selects its text so it can be typed
// over; the dialog stays open.
void CCurveSetDlg::refuse(int infoKey, QLineEdit* field)
{
    uilib::showMessage(this, langText(langkeys::InfoDlg, infoKey));
    field->setFocus();
    field->selectAll();
}

void CCurveSetDlg::OnOK()
{
    // Taken now, kept only once every check has passed: a refused range
    // followed by Cancel must leave the interval as it was.
    bool isNumber = false;
    // A blank or non-numeric interval counts as 0.
    int interval = intervalEdit->text().trimmed().toInt(&isNumber);
    if (!isNumber)
        interval = 0;
    const int selected = rangeCombo->currentIndex();
    settings::CurveRange range;
    // Any index other than 0 is stored as type 1.
    range.type = selected != 0 ? 1 : 0;
    // Limits are checked only for index 1; otherwise min, max and unit stay empty. A lower limit
    // of 10 with an upper of 5 is refused as out of order, and so are 5 and 5, because the test is
    // >=.
    if (selected == 1) {
        range.max = upperEdit->text();
        if (range.max.isEmpty() || !isNumberText(range.max))
            return refuse(CurveSetInfo::UpperLimitInvalid, upperEdit);
        range.min = lowerEdit->text();
        if (range.min.isEmpty() || !isNumberText(range.min))
            return refuse(CurveSetInfo::LowerLimitInvalid, lowerEdit);
        if (range.min.toDouble() >= range.max.toDouble())
            return refuse(CurveSetInfo::LimitsOutOfOrder, lowerEdit);
        range.unit = unitEdit->text();
        // The unit must be number text with no minus sign, so a negative unit is refused.
        if (range.unit.isEmpty() || range.unit.contains(u'-') || !isNumberText(range.unit))
            return refuse(CurveSetInfo::UnitInvalid, unitEdit);
    }
    // An automatic range empties the limits, here and in the file.
    settings::writeCurveRange(range);
    document.rangeMin = range.min;
    document.rangeMax = range.max;
    document.rangeUnit = range.unit;
    rangeType = selected;
    document.rangeType = selected;
    lastSampleInterval = interval;
    accept();
}

void CCurveSetDlg::OnCurveSettings(CVantrelDoc& doc, QWidget* owner)
{
    // Files of another kind get a message and no dialog.
    if (doc.fileKind != SampleData) {
        uilib::showMessage(owner, langText(langkeys::LineChart, langkeys::LineChartKey::NotSampleData));
        return;
    }
    // The colours the curves are drawn in, also before they were first
    // drawn: a colour chosen now is then kept, not replaced by the theme's
    // when the curves appear.
    doc.takeThemeColours();
    CCurveSetDlg dialog(doc, owner);
    if (uilib::runModal(dialog) != QDialog::Accepted)
        return;
    // Copied back only on accept; a cancelled dialog's copies are dropped with it.
    doc.curveList = dialog.curveList;
    doc.curveStyles = dialog.curveStyles;
    // The interval OnOK has just kept.
    doc.sampleInterval = lastSampleInterval;
    // Set while the views are told; they read the document and leave it
    // as it is.
    doc.curveSettingsChanged = true;
    doc.notifyViews(UpdateHint::CurveSettingsChanged);
    // Cleared as soon as the notification returns, so it holds only while the views are being
    // told.
    doc.curveSettingsChanged = false;
}
