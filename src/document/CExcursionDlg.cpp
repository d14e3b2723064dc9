/*
 * Builds the excursion dialog: a column list, an above and a below limit each with a check box and
 * an edit, and a minimum duration in seconds. The static lastAsked carries the last accepted entry
 * across dialogs in the run, but a fixed range whose two texts both parse replaces the remembered
 * limits in the edits. OnOK checks the limits and fills an ExcursionLimits with the duration in
 * milliseconds.
 */
#include "document/CExcursionDlg.h"

#include "docview/MessageSeam.h"
#include "i18n/LangKeys.h"
#include "i18n/LangText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

// Holds defaults until the first OnOK is accepted.
ExcursionLimits CExcursionDlg::lastAsked;

namespace {

QString text(int key)
{
    return langText(langkeys::Excursions, key);
}

// Empty text, text that does not parse and non-finite values all give no number.
std::optional<double> numberOf(const QString& entry)
{
    bool ok = false;
    const double value = entry.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString limitText(const std::optional<double>& value)
{
    // Up to 15 significant digits, so 0.1 shows as "0.1"; no value shows as an empty edit.
    return value ? QString::number(*value, 'g', 15) : QString();
}

} // namespace

CExcursionDlg::CExcursionDlg(const QStringList& valueColumns, const QString& rangeMin, const QString& rangeMax,
                             QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(text(langkeys::ExcursionsKey::Title));
    columnBox = new QComboBox(this);
    columnBox->setObjectName(QStringLiteral("columnBox"));
    columnBox->addItems(valueColumns);
    // The remembered column is chosen only if it is still offered; otherwise the combo stays on
    // its first entry.
    if (valueColumns.contains(lastAsked.column))
        columnBox->setCurrentText(lastAsked.column);
    aboveBox = new QCheckBox(text(langkeys::ExcursionsKey::AboveLabel), this);
    belowBox = new QCheckBox(text(langkeys::ExcursionsKey::BelowLabel), this);
    aboveEdit = new QLineEdit(this);
    aboveEdit->setObjectName(QStringLiteral("aboveEdit"));
    belowEdit = new QLineEdit(this);
    belowEdit->setObjectName(QStringLiteral("belowEdit"));
    // Both texts must parse; if only one does, the remembered limits are used instead. The maximum
    // feeds the above edit and the minimum the below edit.
    const bool fixedRange = numberOf(rangeMin) && numberOf(rangeMax);
    aboveEdit->setText(fixedRange ? rangeMax.trimmed() : limitText(lastAsked.above));
    belowEdit->setText(fixedRange ? rangeMin.trimmed() : limitText(lastAsked.below));
    // Each box starts checked exactly when its edit holds text.
    aboveBox->setChecked(!aboveEdit->text().isEmpty());
    belowBox->setChecked(!belowEdit->text().isEmpty());
    // Typing a limit means looking for it.
    connect(aboveEdit, &QLineEdit::textEdited, this, [this](const QString& t) { aboveBox->setChecked(!t.isEmpty()); });
    connect(belowEdit, &QLineEdit::textEdited, this, [this](const QString& t) { belowBox->setChecked(!t.isEmpty()); });
    minSeconds = new QDoubleSpinBox(this);
    minSeconds->setObjectName(QStringLiteral("minSeconds"));
    // From 0 to 1e9 seconds, with 3 decimals giving millisecond resolution.
    minSeconds->setRange(0, 1e9);
    minSeconds->setDecimals(3);
    // Stored in milliseconds: 1500 shows as 1.5.
    minSeconds->setValue(double(lastAsked.minMilliseconds) / 1000.0);

    okButton = new QPushButton(text(langkeys::ExcursionsKey::Ok), this);
    okButton->setDefault(true);
    cancelButton = new QPushButton(text(langkeys::ExcursionsKey::Cancel), this);
    connect(okButton, &QPushButton::clicked, this, &CExcursionDlg::OnOK);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(text(langkeys::ExcursionsKey::ColumnLabel), columnBox);
    form->addRow(aboveBox, aboveEdit);
    form->addRow(belowBox, belowEdit);
    form->addRow(text(langkeys::ExcursionsKey::MinSecondsLabel), minSeconds);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    setMinimumWidth(340);
}

void CExcursionDlg::OnOK()
{
    ExcursionLimits asked;
    asked.column = columnBox->currentText();
    if (aboveBox->isChecked())
        asked.above = numberOf(aboveEdit->text());
    if (belowBox->isChecked())
        asked.below = numberOf(belowEdit->text());
    // A checked box whose text does not parse and two unchecked boxes both get the NoLimit
    // message.
    const bool unreadable = (aboveBox->isChecked() && !asked.above) || (belowBox->isChecked() && !asked.below);
    if (unreadable || (!asked.above && !asked.below)) {
        uilib::showMessage(this, text(langkeys::ExcursionsKey::NoLimit));
        return;
    }
    // Equal limits pass; above 5 with below 10 is refused.
    if (asked.above && asked.below && *asked.above < *asked.below) {
        uilib::showMessage(this, text(langkeys::ExcursionsKey::LimitsCrossed));
        return;
    }
    // Seconds back to milliseconds, rounded: 1.5 gives 1500.
    asked.minMilliseconds = qint64(std::llround(minSeconds->value() * 1000.0));
    limits = asked;
    // Only an accepted entry is remembered.
    lastAsked = asked;
    accept();
}
