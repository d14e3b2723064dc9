// Start-up and shutdown: the language setting, the language files, the
// menu texts, and shutdown after a failed start.
#include "GuiTestSupport.h"

#include "app/CMainFrame.h"
#include "common/TestFiles.h"
#include "store/SampleGenerator.h"
#include "report/CVantrelView.h"
#include "document/CVantrelDoc.h"
#include "docview/CommandIds.h"
#include "util/ProfileFile.h"
#include "i18n/LangKeys.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

// Log entries count for logged() only when they contain this unit name.
constexpr char appUnit[] = "MainWnd/Vantrel";

// Prefix match on the message text plus a contains check for the unit, so an entry's other fields
// may sit anywhere around them.
bool logged(const QStringList& entries, const QString& text, const char* unit)
{
    for (const QString& entry : entries)
        if (entry.startsWith(text) && entry.contains(QLatin1String(unit)))
            return true;
    return false;
}

// One start-up case: the settings text, an optional extra language-index item, and the index,
// message language, check marks and menu texts expected after start.
struct LanguageCase {
    const char* name;
    const char* ini;          // null: no settings file
    const char* indexExtra;   // an extra index entry, or null
    int expectedIndex;
    int expectedMessageLanguage;
    bool chineseChecked;
    bool englishChecked;
    int menuLanguage;         // which file's texts the menus show
};

// No file, LANGUAGEID 0 and a negative value all end at index 0 with Chinese checked. Index 1
// checks English. Index 2, which the extra item maps to en_US.xml, shows English texts but leaves
// both language items unchecked.
TEST(Startup, LanguageSettingPicksFileMessagesAndCheckMark)
{
    const LanguageCase cases[] = {
        {"no settings file", nullptr, nullptr, 0, 4, true, false, 0},
        {"LANGUAGEID 0", "[VantrelTool]\nLANGUAGEID=0\n", nullptr, 0, 4, true, false, 0},
        {"LANGUAGEID 1", "[VantrelTool]\nLANGUAGEID=1\n", nullptr, 1, 1033, false, true, 1},
        {"LANGUAGEID 2 listed in the index", "[VantrelTool]\nLANGUAGEID=2\n",
         "<Item ID=\"2\" Text=\"en_US.xml\"/>", 2, 4, false, false, 1},
        {"negative LANGUAGEID", "[vantreltool]\nlanguageid=-7\n", nullptr, 0, 4, true, false, 0},
    };
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.name);
        WorkFolder work;
        if (c.ini)
            work.writeFile(QStringLiteral("RoruDize.ini"), c.ini);
        if (c.indexExtra) {
            // The index is rewritten with items 0 and 1 as usual, plus the extra item, so that ID
            // 2 exists.
            QByteArray index = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Language><Module Name=\"language\">"
                               "<Item ID=\"0\" Text=\"zh_CN.xml\"/><Item ID=\"1\" Text=\"en_US.xml\"/>";
            work.writeFile(QStringLiteral("Language/Language.xml"),
                           index + c.indexExtra + "</Module></Language>\n");
        }
        TestApp app;
        ASSERT_TRUE(app.start(work.path(QStringLiteral("bin"))));
        EXPECT_EQ(app.languageIndex, c.expectedIndex);
        EXPECT_EQ(app.messageLanguageId, c.expectedMessageLanguage);
        EXPECT_EQ(app.commandAction(cmd::LanguageChinese)->isChecked(), c.chineseChecked);
        EXPECT_EQ(app.commandAction(cmd::LanguageEnglish)->isChecked(), c.englishChecked);
        // For a LANGUAGEID 0 case this reads back the same 0 that was written; for no file or a
        // negative value it shows start stored 0.
        if (!c.ini || c.expectedIndex == 0) {
            // A missing or negative setting is written back as 0.
            EXPECT_EQ(ProfileFile(QStringLiteral("RoruDize.ini"))
                          .getString(QStringLiteral("VantrelTool"), QStringLiteral("LANGUAGEID"), QString()),
                      QStringLiteral("0"));
        }
        const QList<QAction*> titles = app.mainFrame()->menuBar()->actions();
        // File, View, Language, then Window before Help.
        ASSERT_EQ(titles.size(), 5);
        // The first three titles use MenuBarTop keys 1 to 3; Window comes from its own module, and
        // Help, fifth on the bar, is MenuBarTop key 4.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(titles[i]->text(), languageText(c.menuLanguage, langkeys::MenuBarTop, i + 1));
        EXPECT_EQ(titles[3]->text(), languageText(c.menuLanguage, langkeys::WindowMenu, langkeys::WindowMenuKey::Menu));
        EXPECT_EQ(titles[4]->text(), languageText(c.menuLanguage, langkeys::MenuBarTop, 4));
        // A successful start leaves the temporary folder in place on disk.
        EXPECT_TRUE(QFileInfo(app.tempFolderPath).isDir());
    }
}

// The prepare step damages the fresh work folder before the app starts.
struct FailureCase {
    const char* name;
    std::function<void(WorkFolder&)> prepare;
    const char* expectedLog;
};

// Every case breaks language loading. start() returns false and no main frame exists, yet shutdown
// still runs, logs the case's message, skips the crash-reporting error, shows no message box and
// never creates bin/tempFile. LANGUAGEID 5 has no index item, so it logs the same message as a
// missing file.
TEST(Startup, MissingLanguageFilesEndStartupAndShutdownStillRuns)
{
    const FailureCase cases[] = {
        {"no language file of the chosen language",
         [](WorkFolder& w) { QFile::remove(w.path(QStringLiteral("Language/zh_CN.xml"))); },
         "Load current language file  failed."},
        {"no index file",
         [](WorkFolder& w) { QFile::remove(w.path(QStringLiteral("Language/Language.xml"))); },
         "Load the language ID corresponding file failed."},
        {"index without the chosen language",
         [](WorkFolder& w) { w.writeFile(QStringLiteral("RoruDize.ini"), "[VantrelTool]\nLANGUAGEID=5\n"); },
         "Load current language file  failed."},
        {"language file that is not XML",
         [](WorkFolder& w) { w.writeFile(QStringLiteral("Language/zh_CN.xml"), "<Language><Module"); },
         "Load current language file  failed."},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        WorkFolder work;
        c.prepare(work);
        MessageRecorder messages;
        TestApp app;
        EXPECT_FALSE(app.start(work.path(QStringLiteral("bin"))));
        EXPECT_EQ(app.mainFrame(), nullptr);
        app.shutdown();
        const QStringList log = work.logEntries();
        EXPECT_TRUE(logged(log, QString::fromLatin1(c.expectedLog), appUnit)) << log.join(u'\n').toStdString();
        // The temporary folder was never chosen; shutdown says so and goes on.
        EXPECT_TRUE(logged(log, QStringLiteral("delete temp folder failed."), appUnit));
        EXPECT_FALSE(logged(log, QStringLiteral("crUninstall error."), appUnit));
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_FALSE(QDir(work.path(QStringLiteral("bin/tempFile"))).exists());
    }
}

// A file is put into the temporary folder, so shutdown must remove a non-empty folder. The layout
// stored on close is gone afterwards, and a clean run leaves the log empty.
TEST(Startup, ShutdownRemovesTemporaryFolderAndWindowLayout)
{
    WorkFolder work;
    TestApp app;
    ASSERT_TRUE(app.start(work.path(QStringLiteral("bin"))));
    const QString temp = app.tempFolderPath;
    EXPECT_EQ(temp, work.path(QStringLiteral("bin/tempFile")));
    work.writeFile(QStringLiteral("bin/tempFile/working-copy.db"), "x");
    app.mainFrame()->close(); // stores the layout, as closing the window does
    app.shutdown();
    EXPECT_FALSE(QFileInfo::exists(temp));
    QSettings settings(QStringLiteral("VantrelTool"), QStringLiteral("VantrelTool"));
    EXPECT_FALSE(settings.childGroups().contains(QStringLiteral("Workspace")));
    EXPECT_TRUE(work.logEntries().isEmpty()) << work.logEntries().join(u'\n').toStdString();
}

TEST(Startup, SecondStartInOneProcessInstallsCrashReportingAgain)
{
    // Shutdown uninstalls the crash handlers; a failed uninstall would show
    // as the next start failing at its first step.
    for (int run = 0; run < 2; ++run) {
        // Both objects are destroyed at the end of each pass, so the second start follows a
        // complete shutdown.
        WorkFolder work;
        MessageRecorder messages;
        TestApp app;
        EXPECT_TRUE(app.start(work.path(QStringLiteral("bin"))));
        EXPECT_TRUE(messages.shown.empty());
    }
}

// Users keep "[EditCellMode] READONLY=0" in a RoruDize.ini beside their
// files and start the program there: that file is the program's settings,
// though the folder is otherwise theirs (no Language/, no log4cplus.cfg),
// so the log and the temporary folder still go elsewhere.
TEST(Startup, SettingsFileInAFolderOfTheUsersIsTheOneRead)
{
    // Three folders: the program's data with copies of the source Language files, a state folder
    // standing for XDG_STATE_HOME, and the user's folder holding only the settings file and a
    // 10-row database.
    QTemporaryDir program; // the installed program's data, as beside its executable
    QTemporaryDir state;
    QTemporaryDir files;
    ASSERT_TRUE(program.isValid() && state.isValid() && files.isValid());
    QDir().mkpath(program.filePath(QStringLiteral("Language")));
    for (const QString& name : QDir(QStringLiteral(VANTREL_SOURCE_DIR "/Language")).entryList(QDir::Files))
        QFile::copy(QStringLiteral(VANTREL_SOURCE_DIR "/Language/") + name,
                    program.filePath(QStringLiteral("Language/") + name));
    writeAll(files.filePath(QStringLiteral("RoruDize.ini")),
             "[VantrelTool]\nLANGUAGEID=1\n[EditCellMode]\nREADONLY=0\n");
    SampleOptions options;
    options.rows = 10;
    ASSERT_EQ(writeSampleFile(files.filePath(QStringLiteral("line.db")), options), 0);

    // The current folder and XDG_STATE_HOME are saved here and restored after the block; if the
    // variable was unset or empty, it is unset again.
    const QString previousFolder = QDir::currentPath();
    const QByteArray previousState = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", state.path().toUtf8());
    ASSERT_TRUE(QDir::setCurrent(files.path()));
    {
        MessageRecorder messages;
        TestApp app;
        ASSERT_TRUE(app.start(program.path()));
        EXPECT_EQ(app.languageIndex, 1);
        // The relative name resolves against the current folder, which is the user's folder.
        ASSERT_EQ(app.openFiles({QStringLiteral("line.db")}), 1);
        auto* doc = qobject_cast<CVantrelDoc*>(app.documents().front());
        ASSERT_NE(doc, nullptr);
        CVantrelView* view = nullptr;
        // Keeps the first of the document's views that is a CVantrelView.
        for (CView* v : doc->views())
            view = view ? view : qobject_cast<CVantrelView*>(v);
        ASSERT_NE(view, nullptr);
        const QAbstractItemModel* grid = view->grid()->model();
        // An editable cell in row 0, column 2 shows that READONLY=0 in the user's settings file
        // took effect.
        EXPECT_TRUE(grid->flags(grid->index(0, 2)) & Qt::ItemIsEditable);
        EXPECT_TRUE(messages.shown.empty());
        app.shutdown();
    }
    QDir::setCurrent(previousFolder);
    if (previousState.isEmpty())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", previousState);
    // The user's folder holds what it held: no log, no language files.
    QStringList left = QDir(files.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("RoruDize.ini"), QStringLiteral("line.db")}));
}

} // namespace
