/*
 * Builds the about box: the application icon at the left, then a bold product line, the version, a
 * description and the licence stacked beside it, with OK below. The texts are fetched by number
 * from the AboutDlg language module.
 */
#include "app/CAboutDlg.h"

#include "app/CVantrelApp.h"
#include "app/ToolbarIcons.h"
#include "i18n/LangKeys.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    // Keys used: 1 caption, 2 button, 3 to 5 the three labels.
    const auto text = [](int key) { return langText(langkeys::AboutDlg, key); };

    setWindowTitle(text(1));
    auto* icon = new QLabel(this);
    icon->setPixmap(toolbaricons::applicationIcon().pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);

    upperLabel = new QLabel(text(3), this);
    QFont bold = upperLabel->font();
    bold.setBold(true);
    upperLabel->setFont(bold);
    const QString version = QCoreApplication::applicationVersion();
    lowerLabel = new QLabel(text(4), this);
    lowerLabel->setWordWrap(true);
    // With no application version set, the line is empty and hidden, so no bare "Version" appears.
    auto* versionLabel = new QLabel(version.isEmpty() ? QString() : QStringLiteral("Version %1").arg(version), this);
    versionLabel->setVisible(!version.isEmpty());
    licenceLabel = new QLabel(text(5), this);
    licenceLabel->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(this);
    okButton = buttons->addButton(text(2), QDialogButtonBox::AcceptRole);
    okButton->setDefault(true);
    // The only button has the accept role, so both OK and Enter close the dialog as accepted.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(upperLabel);
    texts->addWidget(versionLabel);
    texts->addWidget(lowerLabel);
    texts->addWidget(licenceLabel);
    texts->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(12);
    // Stretch 1 gives the text column all spare width; the icon stays 48 pixels wide.
    top->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    setMinimumWidth(380);
}
