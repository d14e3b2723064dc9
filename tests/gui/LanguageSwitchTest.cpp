// The language switch and the about box.
#include "GuiTestSupport.h"

#include "document/CVantrelDoc.h"
#include "app/CAboutDlg.h"
#include "app/CMainFrame.h"
#include "docview/CDocTemplate.h"
#include "docview/CMDIChildWnd.h"
#include "docview/CommandIds.h"
#include "util/ProfileFile.h"
#include "i18n/LangKeys.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Writes the save question and the close into a list shared with the restart hook, so one list
// shows the order of all three.
class RecordingDoc : public CVantrelDoc
{
public:
    explicit RecordingDoc(QStringList* events) : events(events) {}
    bool SaveModified() override
    {
        // "ask" is recorded only when there are unsaved changes, the same condition under which
        // the base class asks.
        if (dataModified)
            events->append(QStringLiteral("ask"));
        return CVantrelDoc::SaveModified();
    }
    void OnCloseDocument() override
    {
        // Gives "close changed" while the document is still marked as modified, or "close"
        // otherwise; trimmed removes the space left by the empty argument.
        events->append(QStringLiteral("close %1").arg(dataModified ? QStringLiteral("changed") : QString()).trimmed());
        CVantrelDoc::OnCloseDocument();
    }
    QStringList* events;
};

// Returns an empty string when the key is absent.
QString storedLanguage()
{
    return ProfileFile(QStringLiteral("RoruDize.ini"))
        .getString(QStringLiteral("VantrelTool"), QStringLiteral("LANGUAGEID"), QString());
}

// With no RoruDize.ini written, Chinese is the running language, as the checked action shows.
// Choosing Chinese again asks nothing, restarts nothing and ends nothing.
TEST(LanguageSwitch, SameLanguageDoesNothing)
{
    WorkFolder work;
    TestApp app;
    ASSERT_TRUE(app.start(work.path(QStringLiteral("bin"))));
    // The recorder is installed after start, so messages shown during start-up are not counted.
    MessageRecorder messages;
    EXPECT_TRUE(app.mainFrame()->routeCommand(cmd::LanguageChinese));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(app.restarts, 0);
    EXPECT_TRUE(app.endCodes.empty());
    app.mainFrame()->updateCommandUI();
    EXPECT_TRUE(app.commandAction(cmd::LanguageChinese)->isChecked());
}

TEST(LanguageSwitch, ClosesDocumentsThenRestartsAndEnds)
{
    WorkFolder work;
    TestApp app;
    ASSERT_TRUE(app.start(work.path(QStringLiteral("bin"))));
    // The path is kept now because shutdown removes this folder. The last check relies on that.
    const QString temp = app.tempFolderPath;

    QStringList events;
    auto* doc = new RecordingDoc(&events);
    doc->dataModified = true;
    app.pDocLogTemplate->AddDocument(doc);
    app.pDocLogTemplate->InitialUpdateFrame(app.pDocLogTemplate->CreateNewFrame(doc, nullptr), doc, true);
    app.mainFrame()->updateCommandUI();

    MessageRecorder messages;
    // The single answer goes to the question about the changed document. The notice that follows
    // gets the default Ok.
    messages.answers = {KeepTheChanges};
    app.onRestart = [&] { events.append(QStringLiteral("restart")); };
    EXPECT_TRUE(app.mainFrame()->routeCommand(cmd::LanguageEnglish));

    EXPECT_EQ(storedLanguage(), QStringLiteral("1"));
    // A changed document is asked about first, while the user can still
    // back out of the switch; then the notice, still in the language of
    // the running program; then the documents close and the new process
    // starts.
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].buttons, uilib::MessageButtons::Choices);
    // The notice text is read with language 0, because the program still runs in Chinese when it
    // shows it.
    EXPECT_EQ(messages.shown[1].text, languageText(0, langkeys::InfoDlg, 3));
    // A plain "close" shows that the document is no longer marked as changed when it closes, after
    // the keep answer.
    EXPECT_EQ(events, QStringList({QStringLiteral("ask"), QStringLiteral("close"), QStringLiteral("restart")}));
    EXPECT_EQ(app.restarts, 1);
    EXPECT_EQ(app.endCodes, std::vector<int>{0});
    EXPECT_FALSE(QFileInfo::exists(temp)); // shutdown already ran
}

TEST(AboutBox, ShowsTheLanguageTexts)
{
    // Each language gets its own folder and app, with the ini written before start so that
    // start-up reads it.
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        WorkFolder work;
        work.writeFile(QStringLiteral("RoruDize.ini"),
                       QStringLiteral("[VantrelTool]\nLANGUAGEID=%1\n").arg(language).toUtf8());
        TestApp app;
        ASSERT_TRUE(app.start(work.path(QStringLiteral("bin"))));
        QStringList seen;
        // The responder reads the dialog's texts in place of showing it, and Accepted ends the
        // modal call.
        DialogAnswer look([&](QDialog& d) {
            auto& about = static_cast<CAboutDlg&>(d);
            seen << about.windowTitle() << about.okButton->text() << about.upperLabel->text()
                 << about.lowerLabel->text() << about.licenceLabel->text();
            return int(QDialog::Accepted);
        });
        EXPECT_TRUE(app.mainFrame()->routeCommand(cmd::AppAbout));
        QStringList expected;
        // Keys 1 to 5 line up in order with title, OK button, upper label, lower label and licence
        // label.
        for (int key = 1; key <= 5; ++key)
            expected << languageText(language, langkeys::AboutDlg, key);
        EXPECT_EQ(seen, expected);
    }
}

} // namespace
