/*
 * Asks for a single time to go to with one picker. The static lastTime keeps the time accepted
 * last in the run and is shown ahead of the caller's suggestion, which in turn comes before now.
 * OnOK commits typed text, trims to whole seconds, remembers the time and accepts without any
 * further check.
 */
#include "document/CGoToTimeDlg.h"

#include "document/CDateTimePicker.h"
#include "i18n/LangKeys.h"
#include "i18n/LangText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Invalid until the first OK.
QDateTime CGoToTimeDlg::lastTime;

namespace {

QString text(int key)
{
    return langText(langkeys::GoToTimeDlg, key);
}

} // namespace

CGoToTimeDlg::CGoToTimeDlg(const QDateTime& suggestion, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(text(langkeys::GoToTimeDlgKey::Title));
    label = new QLabel(text(langkeys::GoToTimeDlgKey::Label), this);
    picker = new CDateTimePicker(this);
    picker->setObjectName(QStringLiteral("timePicker"));
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    picker->setTimeSpec(Qt::LocalTime);
    const QDateTime shown = lastTime.isValid() ? lastTime : suggestion;
    picker->setDateTime(shown.isValid() ? shown : QDateTime::currentDateTime());
    okButton = new QPushButton(text(langkeys::GoToTimeDlgKey::Ok), this);
    okButton->setDefault(true);
    cancelButton = new QPushButton(text(langkeys::GoToTimeDlgKey::Cancel), this);
    connect(okButton, &QPushButton::clicked, this, &CGoToTimeDlg::OnOK);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(picker);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    setMinimumWidth(320);
}

void CGoToTimeDlg::OnOK()
{
    // A date-time being typed counts as typed in full.
    picker->commitTyped();
    // Read after the commit so that a typed value counts.
    const QDateTime picked = picker->dateTime();
    // Whole seconds, as the picker shows them.
    time = QDateTime(picked.date(), QTime(picked.time().hour(), picked.time().minute(), picked.time().second()));
    // Set on every OK, since this dialog never refuses a time.
    lastTime = time;
    accept();
}
