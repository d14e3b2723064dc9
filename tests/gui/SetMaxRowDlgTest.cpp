// The rows-per-page setting: what is read at start, the dialog's limits
// and key filter, and the command that stores an accepted value.
#include "GuiTestSupport.h"

#include "app/CSetMaxRowDlg.h"
#include "app/CMainFrame.h"
#include "docview/CommandIds.h"
#include "util/ProfileFile.h"
#include "i18n/LangKeys.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh work folder and a started app; TearDown resets the app before the folder,
// so the app ends while its folder still exists.
class SetMaxRowDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        work = std::make_unique<WorkFolder>();
        app = std::make_unique<TestApp>();
        ASSERT_TRUE(app->start(work->path(QStringLiteral("bin"))));
    }
    void TearDown() override
    {
        app.reset();
        work.reset();
    }

    // Looks up a key of the SetMaxRowsDlg module in language 0's texts, the language a start
    // without settings uses.
    QString text(int key) const { return languageText(0, langkeys::SetMaxRowsDlg, key); }
    QString storedRows() const
    {
        return ProfileFile(QStringLiteral("RoruDize.ini"))
            .getString(QStringLiteral("MaxRowSinglePage"), QStringLiteral("MAXROW"), QStringLiteral("<none>"));
    }

    std::unique_ptr<WorkFolder> work;
    std::unique_ptr<TestApp> app;
};

TEST_F(SetMaxRowDlgTest, ShowsTheValueAndTheLanguageTexts)
{
    CSetMaxRowDlg dialog(2500);
    EXPECT_EQ(dialog.edit->text(), QStringLiteral("2500"));
    EXPECT_EQ(dialog.windowTitle(), text(3));
    EXPECT_EQ(dialog.okButton->text(), text(2));
    EXPECT_EQ(dialog.label->text(), text(4));
    // Only the horizontal bits are compared, since alignment() may also carry vertical flags.
    EXPECT_EQ(dialog.edit->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    // A Cancel button, and a word on when the size applies: files open keep
    // theirs, which a user changing it for the grid in front would not guess.
    EXPECT_EQ(dialog.cancelButton->text(), text(langkeys::SetMaxRowsDlgKey::Cancel));
    EXPECT_EQ(dialog.note->text(), text(langkeys::SetMaxRowsDlgKey::AppliesLater));
    EXPECT_FALSE(dialog.note->text().isEmpty());
}

// The answer callback plays the user: it types 50, then presses Cancel. The command still reports
// itself handled, yet neither the app's value nor the file changes.
TEST_F(SetMaxRowDlgTest, CancelKeepsTheSetting)
{
    const int before = app->maxRowsPerPage;
    DialogAnswer answer([](QDialog& dialog) {
        auto* rows = dynamic_cast<CSetMaxRowDlg*>(&dialog);
        EXPECT_NE(rows, nullptr);
        if (!rows)
            return int(QDialog::Rejected);
        rows->edit->setText(QStringLiteral("50"));
        rows->cancelButton->click();
        return rows->result();
    });
    EXPECT_TRUE(app->mainFrame()->routeCommand(cmd::RowsPerPage));
    EXPECT_EQ(app->maxRowsPerPage, before);
    EXPECT_EQ(storedRows(), QStringLiteral("<none>"));
}

// The accepted range is 1 to 100000. "000042" passes as 42 because toInt skips leading zeros, and
// "" fails. A refused entry leaves value at the constructor's 1000 and shows exactly one message,
// owned by the dialog: text key 1 with %d replaced by the limit.
TEST_F(SetMaxRowDlgTest, OkAcceptsOneTo100000AndOtherwiseNamesTheLimit)
{
    const struct {
        const char* entered;
        bool accepted;
    } cases[] = {
        {"1", true}, {"100000", true}, {"000042", true},
        {"0", false}, {"100001", false}, {"999999", false}, {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entered);
        // A new recorder for each case, so the count of shown messages starts at zero.
        MessageRecorder messages;
        CSetMaxRowDlg dialog(1000);
        dialog.edit->setText(QString::fromLatin1(c.entered));
        dialog.OnOK();
        if (c.accepted) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.value, QString::fromLatin1(c.entered).toInt());
            EXPECT_TRUE(messages.shown.empty());
        } else {
            EXPECT_NE(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.value, 1000);
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].text, QString(text(1)).replace(QStringLiteral("%d"), QStringLiteral("100000")));
            EXPECT_EQ(messages.shown[0].owner, &dialog);
        }
    }
}

// Traced: "-1a2.3 4" keeps only its digits, giving 1234. Typing "5678" adds 5 and 6 and then stops
// at six digits, giving 123456. Backspace gives 12345. Pasting "9x" is refused whole, so not even
// the 9 is added.
TEST_F(SetMaxRowDlgTest, EditTakesAtMostSixDigitsAndNothingElse)
{
    CSetMaxRowDlg dialog(1000);
    dialog.edit->clear();
    QTest::keyClicks(dialog.edit, QStringLiteral("-1a2.3 4"));
    EXPECT_EQ(dialog.edit->text(), QStringLiteral("1234"));
    QTest::keyClicks(dialog.edit, QStringLiteral("5678"));
    EXPECT_EQ(dialog.edit->text(), QStringLiteral("123456"));
    QTest::keyClick(dialog.edit, Qt::Key_Backspace);
    EXPECT_EQ(dialog.edit->text(), QStringLiteral("12345"));
    QApplication::clipboard()->setText(QStringLiteral("9x"));
    QTest::keyClick(dialog.edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(dialog.edit->text(), QStringLiteral("12345"));
}

// Each DialogAnswer lives in its own block, so the second answer is in place only for the second
// command. Cancel leaves the default 1000 and writes nothing; OK with 2500 sets both the app's
// value and the file.
TEST_F(SetMaxRowDlgTest, CommandStoresAnAcceptedValueOnly)
{
    auto* frame = static_cast<CMainFrame*>(app->mainFrame());
    {
        DialogAnswer cancel([](QDialog&) { return int(QDialog::Rejected); });
        EXPECT_TRUE(frame->routeCommand(cmd::RowsPerPage));
    }
    EXPECT_EQ(app->maxRowsPerPage, 1000);
    EXPECT_EQ(storedRows(), QStringLiteral("<none>"));
    {
        DialogAnswer enter([](QDialog& d) {
            auto& dialog = static_cast<CSetMaxRowDlg&>(d);
            dialog.edit->setText(QStringLiteral("2500"));
            dialog.OnOK();
            return dialog.result();
        });
        EXPECT_TRUE(frame->routeCommand(cmd::RowsPerPage));
    }
    EXPECT_EQ(app->maxRowsPerPage, 2500);
    EXPECT_EQ(storedRows(), QStringLiteral("2500"));
}

// The setting is read when TestApp is constructed, without start(). Missing, 0, negative,
// non-numeric and 100001 all give the default 1000, while 1 and 100000 are kept as the range's
// edges.
TEST(RowsPerPageSetting, ReadAtStartWithOutOfRangeValuesCountingAsTheDefault)
{
    const struct {
        const char* stored;
        int expected;
    } cases[] = {
        {nullptr, 1000}, {"2500", 2500}, {"100000", 100000}, {"1", 1},
        {"0", 1000}, {"-5", 1000}, {"abc", 1000}, {"100001", 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "missing");
        WorkFolder work;
        // A null value means no settings file is written at all.
        if (c.stored)
            work.writeFile(QStringLiteral("RoruDize.ini"),
                           QByteArray("[MaxRowSinglePage]\nMAXROW=") + c.stored + "\n");
        TestApp app;
        EXPECT_EQ(app.maxRowsPerPage, c.expected);
    }
}

} // namespace
