/*
 * Builds the query dialog: two date-time pickers with labels in a grid, and OK and Cancel buttons
 * below. The static lastStart and lastEnd outlive each dialog, so a range accepted once is shown
 * the next time; before that the caller's first and last record, else now. OnOK commits typed text
 * in both pickers, trims to whole seconds, refuses a start after the end, stores the range and
 * then lets the optional range check keep the dialog open.
 */
#include "document/CDataQueryDlg.h"

#include "document/CDateTimePicker.h"
#include "docview/MessageSeam.h"

#include "i18n/LangText.h"
#include "i18n/LangKeys.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

// Invalid until an OnOK gets past the start-after-end test.
QDateTime CDataQueryDlg::lastStart;
QDateTime CDataQueryDlg::lastEnd;

namespace {

QString text(int key)
{
    return langText(langkeys::QueryDlg, key);
}

// The pickers show seconds only; milliseconds left in the value would make
// an "equal" range of one second exclude its own end.
QDateTime toSeconds(const QDateTime& time)
{
    const QTime t = time.time();
    // The QTime is built without milliseconds, so 08:00:00.750 becomes 08:00:00.
    return QDateTime(time.date(), QTime(t.hour(), t.minute(), t.second()));
}

// Both pickers share this format and local time, which matches the whole seconds that toSeconds
// keeps.
CDateTimePicker* makePicker(QWidget* parent)
{
    auto* picker = new CDateTimePicker(parent);
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    picker->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    picker->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    picker->setTimeSpec(Qt::LocalTime);
    return picker;
}

} // namespace

CDataQueryDlg::CDataQueryDlg(QWidget* parent, const QDateTime& first, const QDateTime& last) : QDialog(parent)
{
    startLabel = new QLabel(this);
    endLabel = new QLabel(this);
    startPicker = makePicker(this);
    startPicker->setObjectName(QStringLiteral("startPicker"));
    endPicker = makePicker(this);
    endPicker->setObjectName(QStringLiteral("endPicker"));
    okButton = new QPushButton(this);
    okButton->setDefault(true);
    cancelButton = new QPushButton(this);
    connect(okButton, &QPushButton::clicked, this, &CDataQueryDlg::OnOK);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* fields = new QGridLayout;
    fields->addWidget(startLabel, 0, 0);
    fields->addWidget(startPicker, 0, 1);
    fields->addWidget(endLabel, 1, 0);
    fields->addWidget(endPicker, 1, 1);
    fields->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    setMinimumWidth(360);

    // Called last, once every widget whose text it sets exists.
    OnInitDialog(first, last);
}

void CDataQueryDlg::OnInitDialog(const QDateTime& first, const QDateTime& last)
{
    setWindowTitle(text(langkeys::QueryDlgKey::Title));
    okButton->setText(text(langkeys::QueryDlgKey::Ok));
    cancelButton->setText(text(langkeys::QueryDlgKey::Cancel));
    startLabel->setText(text(langkeys::QueryDlgKey::StartLabel));
    endLabel->setText(text(langkeys::QueryDlgKey::EndLabel));
    // The first query of a run starts at the file's own records rather than
    // at now, which may lie years after any of them.
    const QDateTime now = toSeconds(QDateTime::currentDateTime());
    // Both must be valid; if only one is, both pickers fall back to now.
    const bool suggested = first.isValid() && last.isValid();
    // Remembered range first, then the suggestion, then now.
    startPicker->setDateTime(lastStart.isValid() ? lastStart : suggested ? toSeconds(first) : now);
    endPicker->setDateTime(lastEnd.isValid() ? lastEnd : suggested ? toSeconds(last) : now);
}

void CDataQueryDlg::OnOK()
{
    // A date-time being typed counts as typed in full.
    startPicker->commitTyped();
    // Committing first makes dateTime return the typed text rather than the value held before
    // typing.
    endPicker->commitTyped();
    const QDateTime start = toSeconds(startPicker->dateTime());
    const QDateTime end = toSeconds(endPicker->dateTime());
    // An equal start and end passes, giving a one-second range.
    if (start > end) {
        uilib::showMessage(this, text(langkeys::QueryDlgKey::StartAfterEnd));
        return;
    }
    // Stored before the range check, so a range the check refuses is still shown the next time.
    lastStart = start;
    lastEnd = end;
    startTime = start;
    endTime = end;
    // Without a check set, the dialog accepts directly.
    if (rangeCheck && !rangeCheck(start, end))
        return;
    accept();
}
