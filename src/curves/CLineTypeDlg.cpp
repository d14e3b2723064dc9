/*
 * Builds the line type picker with one sample per slot of `samples`. A click on a sample stores
 * that sample's type in lineType and accepts the dialog. The samples are laid out three to a row,
 * and a Cancel button rejects the dialog.
 */
#include "curves/CLineTypeDlg.h"

#include "curves/CLineSample.h"
#include "i18n/LangKeys.h"
#include "i18n/LangText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

CLineTypeDlg::CLineTypeDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(langText(langkeys::LineTypeDlg, 1));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(18);
    // The sample's type equals its index, so samples[t] draws type t.
    for (int type = 0; type < int(samples.size()); ++type) {
        auto* sample = new CLineSample(type, this);
        sample->setObjectName(QStringLiteral("lineType%1").arg(type));
        // `type` is captured by value, so each lambda reports its own sample's type.
        connect(sample, &CLineSample::clicked, this, [this, type] {
            lineType = type;
            accept();
        });
        samples[size_t(type)] = sample;
        // Three in the first row, two in the second.
        grid->addWidget(sample, type / 3, type % 3);
    }
    cancelButton = new QPushButton(langText(langkeys::LineTypeDlg, 2), this);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(36, 28, 18, 14);
    layout->addLayout(grid);
    layout->addSpacing(12);
    layout->addLayout(buttons);
}
