// The merge dialog, run through the merge command: its choosers, the
// messages of each missing or wrong path, a series merged with the dialog
// staying open, and a cancelled merge.
#include "DocumentFixture.h"

#include "common/TestFiles.h"
#include "app/CMergeDlg.h"
#include "docview/CommandIds.h"
#include "docview/FileDialogSeam.h"
#include "docview/ProgressRunner.h"
#include "i18n/LangFormat.h"
#include "i18n/LangKeys.h"
#include "i18n/LangText.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class MergeDlgTest : public DocumentFixture
{
protected:
    void TearDown() override
    {
        uilib::setFileDialogResponder({});
        uilib::setProgressResponder({});
        DocumentFixture::TearDown();
    }
    QString mergeText(int key) const { return languageText(1, langkeys::MergeDlg, key); }

    // Runs the merge command; the dialog chooses `file` and `folder` (each
    // only when not empty) and presses OK `presses` times.
    void runDialog(const QString& file, const QString& folder, int presses = 1)
    {
        uilib::setFileDialogResponder([&](const uilib::FileDialogRequest& request) {
            requests.push_back(request);
            return request.kind == uilib::FileDialogRequest::Folder ? folder : file;
        });
        DialogAnswer answer([&](QDialog& dialog) {
            auto* merge = dynamic_cast<CMergeDlg*>(&dialog);
            EXPECT_NE(merge, nullptr);
            if (!merge)
                return int(QDialog::Rejected);
            EXPECT_EQ(merge->parentWidget(), nullptr);
            if (!file.isEmpty())
                merge->sourceButton->click();
            if (!folder.isEmpty())
                merge->outputButton->click();
            for (int i = 0; i < presses; ++i) {
                merge->okButton->click();
                outputShown << merge->outputEdit->text();
            }
            chosenShown = merge->fileEdit->text();
            // OK never closes it.
            stayedOpen = merge->result() == 0;
            return int(QDialog::Rejected);
        });
        EXPECT_TRUE(frame->routeCommand(cmd::MergeFiles));
    }

    // A series of `files` files of 5 records under log/<name>, and the
    // output folder out/.
    QString writeSeries(const QString& name, int files)
    {
        const QString folder = work->path(QStringLiteral("log/") + name);
        SampleOptions options;
        options.rows = 5;
        EXPECT_EQ(writeSampleSeries(folder, files, options), 0);
        QDir().mkpath(work->path(QStringLiteral("out")));
        return folder;
    }

    std::vector<uilib::FileDialogRequest> requests;
    QStringList outputShown;
    QString chosenShown;
    bool stayedOpen = false;
};

TEST_F(MergeDlgTest, MergesTheSeriesAndShowsTheNewPathEachTime)
{
    const QString series = work->path(QStringLiteral("log/Line 1"));
    const QString out = work->path(QStringLiteral("out"));
    QDir().mkpath(series);
    QDir().mkpath(out);
    SampleOptions options;
    options.rows = 50;
    ASSERT_EQ(writeSampleSeries(series, 3, options), 0);
    const QString chosen = QDir(series).filePath(QStringLiteral("Line 1_2.db"));

    runDialog(chosen, out, 2);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(chosenShown, chosen);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].kind, uilib::FileDialogRequest::OpenFile);
    EXPECT_EQ(requests[1].kind, uilib::FileDialogRequest::Folder);
    // A second OK makes a second file under the next free name.
    const QStringList expected{QDir(out).filePath(QStringLiteral("Line 1Merge.db")),
                               QDir(out).filePath(QStringLiteral("Line 1Merge1.db"))};
    EXPECT_EQ(outputShown, expected);
    // The result names the new file and offers to open it (declined here).
    const auto done = [&](const QString& path) {
        return mergeText(11) + u'\n' + path + u'\n' + formatLangText(mergeText(13), {3}) + QStringLiteral("\n\n")
            + mergeText(21);
    };
    EXPECT_EQ(messages->texts(), (QStringList{done(expected[0]), done(expected[1])}));
    EXPECT_EQ(messages->shown.front().buttons, uilib::MessageButtons::YesNo);
    for (const QString& merged : expected) {
        EXPECT_EQ(queryRows(merged, QStringLiteral("SELECT count(*), min(RecordNo), max(RecordNo) FROM DataGrpData")),
                  std::vector<QString>{QStringLiteral("150|1|150")});
    }
    // No document is opened.
    EXPECT_TRUE(app->documents().empty());
}

// The paths could come only from the choosers; they can be typed and
// pasted, and the source's chooser asks for what its label names: a file.
TEST_F(MergeDlgTest, PathsCanBeTypedOrPasted)
{
    const QString series = writeSeries(QStringLiteral("Line2"), 2);
    const QString out = work->path(QStringLiteral("out"));
    EXPECT_EQ(langText(langkeys::MergeDlg, 2), QStringLiteral("File of the series:"));

    DialogAnswer answer([&](QDialog& dialog) {
        auto* merge = dynamic_cast<CMergeDlg*>(&dialog);
        if (!merge)
            return int(QDialog::Rejected);
        EXPECT_FALSE(merge->fileEdit->isReadOnly());
        // Typed into the one, pasted (as a file manager copies it, quoted)
        // into the other.
        merge->fileEdit->setFocus();
        QTest::keyClicks(merge->fileEdit, QDir(series).filePath(QStringLiteral("Line2_1.db")));
        QApplication::clipboard()->setText(u'"' + out + QStringLiteral("\" "));
        merge->outputEdit->setFocus();
        QTest::keyClick(merge->outputEdit, Qt::Key_V, Qt::ControlModifier);
        merge->okButton->click();
        outputShown << merge->outputEdit->text();
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(frame->routeCommand(cmd::MergeFiles));
    const QString merged = QDir(out).filePath(QStringLiteral("Line2Merge.db"));
    EXPECT_EQ(messages->texts(), QStringList{mergeText(11) + u'\n' + merged + u'\n'
                                             + formatLangText(mergeText(13), {2}) + QStringLiteral("\n\n")
                                             + mergeText(21)});
    EXPECT_EQ(outputShown, QStringList{merged});
}

// Files of the series that were left out used to go unmentioned: the
// result said "complete" for a merge that missed a locked or broken file.
TEST_F(MergeDlgTest, TheResultNamesTheFilesLeftOut)
{
    const QString series = writeSeries(QStringLiteral("Line1"), 2);
    const QString out = work->path(QStringLiteral("out"));
    const QString notADatabase = QDir(series).filePath(QStringLiteral("Line1_3.db"));
    writeAll(notADatabase, QByteArray("not a database\n").repeated(100));
    const QString otherShape = QDir(series).filePath(QStringLiteral("Line1_4.db"));
    execSql(otherShape, QStringLiteral("CREATE TABLE DataGrpData(RecordNo INTEGER PRIMARY KEY, CollectTime TEXT)"));

    runDialog(QDir(series).filePath(QStringLiteral("Line1_1.db")), out);
    // Each reason is the language file's, not the merge's own English.
    const QString merged = QDir(out).filePath(QStringLiteral("Line1Merge.db"));
    EXPECT_EQ(messages->texts(),
              QStringList{mergeText(11) + u'\n' + merged + u'\n' + formatLangText(mergeText(13), {2})
                          + QStringLiteral("\n\n") + mergeText(12) + u'\n' + notADatabase + QStringLiteral(": ")
                          + mergeText(18) + u'\n' + otherShape + QStringLiteral(": ") + mergeText(20)
                          + QStringLiteral("\n\n") + mergeText(21)});
    EXPECT_EQ(outputShown, QStringList{merged});
}

// Yes to the result's question opens the merged file in front, and the
// dialog is done.
TEST_F(MergeDlgTest, TheMergedFileOpensWhenTheUserSaysSo)
{
    const QString series = writeSeries(QStringLiteral("Line5"), 2);
    messages->answers.push_back(uilib::MessageAnswer::Yes);
    runDialog(QDir(series).filePath(QStringLiteral("Line5_1.db")), work->path(QStringLiteral("out")));
    EXPECT_FALSE(stayedOpen);
    const QString merged = work->path(QStringLiteral("out/Line5Merge.db"));
    ASSERT_EQ(app->documents().size(), 1u);
    EXPECT_EQ(app->documents().front()->GetPathName(), QFileInfo(merged).absoluteFilePath());
    EXPECT_EQ(frame->GetActiveDocument(), app->documents().front());
}

TEST_F(MergeDlgTest, EachMissingOrWrongPathHasItsMessage)
{
    const QString out = work->path(QStringLiteral("out"));
    const QString lonely = work->path(QStringLiteral("lonely"));
    QDir().mkpath(out);
    QDir().mkpath(lonely);
    SampleOptions options;
    options.rows = 5;
    ASSERT_EQ(writeSampleFile(QDir(lonely).filePath(QStringLiteral("other.db")), options), 0);
    const QString plain = work->path(QStringLiteral("plain"));
    QDir().mkpath(plain);
    execSql(QDir(plain).filePath(QStringLiteral("plain_1.db")), QStringLiteral("CREATE TABLE Data(a, b)"));

    const struct {
        const char* name;
        QString file;
        QString folder;
        QString message;
    } cases[] = {
        {"nothing chosen", QString(), QString(), mergeText(7)},
        {"file at the root", QStringLiteral("/x.db"), out, mergeText(8)},
        {"no output folder", QDir(lonely).filePath(QStringLiteral("other.db")), QString(), mergeText(9)},
        {"no series in the folder", QDir(lonely).filePath(QStringLiteral("other.db")), out, mergeText(10)},
        {"chosen file without DataGrpData", QDir(plain).filePath(QStringLiteral("plain_1.db")), out,
         QStringLiteral("no such table")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages->shown.clear();
        outputShown.clear();
        runDialog(c.file, c.folder);
        ASSERT_EQ(messages->shown.size(), 1u);
        EXPECT_TRUE(messages->shown.front().text.contains(c.message))
            << messages->shown.front().text.toStdString();
        EXPECT_NE(messages->shown.front().owner, frame);
        EXPECT_TRUE(stayedOpen);
        // The output edit still shows the folder chosen, not a file.
        EXPECT_EQ(outputShown, QStringList{c.folder});
    }
    EXPECT_TRUE(QDir(out).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_F(MergeDlgTest, CancelledMergeLeavesNoFile)
{
    const QString series = work->path(QStringLiteral("Tank"));
    const QString out = work->path(QStringLiteral("out"));
    QDir().mkpath(series);
    QDir().mkpath(out);
    SampleOptions options;
    options.rows = 20;
    ASSERT_EQ(writeSampleSeries(series, 4, options), 0);
    int calls = 0;
    uilib::setProgressResponder([&](const uilib::ProgressRequest& r) {
        EXPECT_EQ(r.total, 4);
        return ++calls < 2;
    });
    runDialog(QDir(series).filePath(QStringLiteral("Tank_1.db")), out);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(messages->shown.empty());
    EXPECT_TRUE(QDir(out).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_EQ(outputShown, QStringList{out});
}

} // namespace
