#include "app/CMergeDlg.h"

#include "app/CVantrelApp.h"
#include "merge/MergeFiles.h"
#include "docview/FileDialogSeam.h"
#include "docview/MessageSeam.h"
#include "docview/ProgressRunner.h"
#include "i18n/LangFormat.h"
#include "i18n/LangKeys.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>


namespace {

QString text(int key)
{
    return langText(langkeys::MergeDlg, key);
}

QLineEdit* makePathEdit(QWidget* parent)
{
    // A path can be typed or pasted as well as chosen: a user who has it
    // in a file manager's address bar should not have to click through
    // folders to reach it.
    auto* edit = new QLineEdit(parent);
    edit->setMinimumWidth(360);
    edit->setClearButtonEnabled(true);
    return edit;
}

// A typed or pasted path as a path: blanks around it and the quotes a file
// manager puts around a copied path go.
QString typedPath(const QString& text)
{
    QString path = text.trimmed();
    if (path.size() >= 2 && ((path.startsWith(u'"') && path.endsWith(u'"'))
                             || (path.startsWith(u'\'') && path.endsWith(u'\''))))
        path = path.mid(1, path.size() - 2).trimmed();
    return path;
}

// "Files merged: N"; the merge's own keys live with the merge.
constexpr int mergedCountKey = langkeys::MergeDlgCountKey::MergedCount;

// Why a file was left out, in the user's language; SQLite's own words
// where only they say it.
QString skipReasonText(const SkippedFile& file)
{
    if (file.reasonKey == 0)
        return file.reason;
    QString reason = text(file.reasonKey);
    if (!file.otherFile.isEmpty())
        reason += u' ' + file.otherFile;
    return reason;
}

} // namespace

CMergeDlg::CMergeDlg(QWidget* parent) : QDialog(parent)
{
    folderLabel = new QLabel(this);
    outputLabel = new QLabel(this);
    fileEdit = makePathEdit(this);
    fileEdit->setObjectName(QStringLiteral("chosenFile"));
    outputEdit = makePathEdit(this);
    outputEdit->setObjectName(QStringLiteral("outputPath"));
    sourceButton = new QPushButton(this);
    outputButton = new QPushButton(this);
    okButton = new QPushButton(this);
    okButton->setDefault(true);
    cancelButton = new QPushButton(this);
    connect(fileEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        chosenFile = typedPath(text);
        sourceFolder = chosenFile.isEmpty() ? QString() : sourceFolderOf(chosenFile);
    });
    connect(outputEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        outputFolder = typedPath(text);
        outputPath = outputFolder;
    });
    connect(sourceButton, &QPushButton::clicked, this, &CMergeDlg::OnSelectSourceFile);
    connect(outputButton, &QPushButton::clicked, this, &CMergeDlg::OnSelectOutputFolder);
    connect(okButton, &QPushButton::clicked, this, &CMergeDlg::OnOK);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* fields = new QGridLayout;
    fields->addWidget(folderLabel, 0, 0);
    fields->addWidget(fileEdit, 0, 1);
    fields->addWidget(sourceButton, 0, 2);
    fields->addWidget(outputLabel, 1, 0);
    fields->addWidget(outputEdit, 1, 1);
    fields->addWidget(outputButton, 1, 2);
    fields->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    OnInitDialog();
}

void CMergeDlg::OnInitDialog()
{
    setWindowTitle(text(1));
    folderLabel->setText(text(2));
    outputLabel->setText(text(3));
    sourceButton->setText(text(4));
    outputButton->setText(text(4));
    okButton->setText(text(5));
    cancelButton->setText(text(6));
}

void CMergeDlg::showPaths()
{
    fileEdit->setText(chosenFile);
    outputEdit->setText(outputPath);
}

void CMergeDlg::OnSelectSourceFile()
{
    const QString path = uilib::getOpenFileName(this, QString(), sourceFolder,
                                                QStringLiteral("DB data File (*.db)"));
    if (path.isEmpty())
        return;
    chosenFile = path;
    const QString folder = sourceFolderOf(path);
    if (!folder.isEmpty())
        sourceFolder = folder;
    showPaths();
}

void CMergeDlg::OnSelectOutputFolder()
{
    const QString folder = uilib::getExistingDirectory(this, QString(), outputFolder);
    if (folder.isEmpty())
        return;
    outputFolder = folder;
    outputPath = folder;
    showPaths();
}

void CMergeDlg::OnOK()
{
    MergePaths paths{sourceFolder, chosenFile, outputFolder, outputPath};
    ProgressRunner progress(this, text(1), text(6));
    const MergeOutcome outcome =
        runMerge(paths, [&progress](int done, int total) { return progress.report(done, total); });
    if (outcome.cancelled)
        return; // the merge removed the file it had begun
    if (outcome.messageKey != 0) {
        QString message = text(outcome.messageKey);
        if (outcome.succeeded()) {
            outputPath = outcome.outputPath;
            showPaths();
            message += u'\n' + QDir::toNativeSeparators(outcome.outputPath) + u'\n'
                + formatLangText(text(mergedCountKey), {outcome.mergedFiles});
        }
        // Files of the series that were left out (locked by another
        // program, damaged, of another shape): a merge that only said
        // "complete" would be taken for one of every file.
        if (!outcome.skipped.empty()) {
            message += QStringLiteral("\n\n") + text(MergeDlgKey::SkippedFiles);
            for (const SkippedFile& file : outcome.skipped)
                message += QStringLiteral("\n%1: %2").arg(QDir::toNativeSeparators(file.path), skipReasonText(file));
        }
        if (!outcome.succeeded()) {
            uilib::showMessage(this, message);
            return;
        }
        // The file just made is what the user wants to look at next.
        message += QStringLiteral("\n\n") + text(MergeDlgKey::OpenMerged);
        if (uilib::showMessage(this, message, uilib::MessageButtons::YesNo) != uilib::MessageAnswer::Yes)
            return;
        accept();
        if (CVantrelApp* app = theApp())
            app->OpenDocumentFile(outcome.outputPath);
        return;
    }
    // The access layer's words, and the file they are about: with a
    // series of many files "file is not a database" alone names none.
    QString message = outcome.text;
    if (!outcome.failedPath.isEmpty())
        message += QStringLiteral("\n\n") + outcome.failedPath;
    uilib::showMessage(this, message);
}
