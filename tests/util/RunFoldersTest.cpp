// Where a run keeps settings, log and crash reports: the working directory
// when it is the application's own, the user's XDG folders otherwise.
#include "common/TestFiles.h"
#include "util/DataFiles.h"
#include "util/Log.h"
#include "util/RunFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <optional>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Creates every missing parent folder before writing, so a case can place a file several levels
// down, such as Language/Language.xml, inside a fresh temporary folder.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeAll(path, data);
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv
{
public:
    // The old value is kept only when the variable was set, so one that was unset is unset again
    // on destruction rather than left as an empty string; passing std::nullopt unsets the variable
    // for the scope.
    ScopedEnv(const char* name, std::optional<QByteArray> value) : name(name)
    {
        if (qEnvironmentVariableIsSet(name))
            previous = qgetenv(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedEnv()
    {
        if (previous)
            qputenv(name, *previous);
        else
            qunsetenv(name);
    }

private:
    const char* name;
    // Empty means the variable was unset before, which is kept apart from a variable set to an
    // empty value.
    std::optional<QByteArray> previous;
};

} // namespace

// Each case gets its own TempFolder, so choose sees only what that case's prepare step put into
// the work folder, and the user's folders are fresh siblings that do not exist yet.
TEST(RunFolders, WorkingDirectoryWhenItIsTheApplicationsOwnElseTheUsersFolders)
{
    struct Case {
        const char* name;
        std::function<void(const QString& work)> prepare;
        bool inWorkingDirectory;
    };
    // A Language/Language.xml index or a log4cplus.cfg marks the folder as the application's own;
    // a stray user file, a Language folder without its index, or a removed folder falls back to
    // the user's folders.
    const Case cases[] = {
        {"language files (build folder, run folder)",
         [](const QString& w) { writeFile(w + "/Language/Language.xml", "<Language/>"); }, true},
        {"log configuration only", [](const QString& w) { writeFile(w + "/log4cplus.cfg", ""); }, true},
        {"a folder of the user's (home, documents)", [](const QString& w) { writeFile(w + "/notes.txt", "x"); },
         false},
        {"a Language folder without the index", [](const QString& w) { QDir().mkpath(w + "/Language"); }, false},
        {"a folder that no longer exists", [](const QString& w) { QDir(w).removeRecursively(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder t;
        const QString work = t.path("work");
        QDir().mkpath(work);
        c.prepare(work);
        // All three user folders point inside the temporary folder, so the real home is never
        // touched, and whether they exist afterwards shows what choose created.
        const XdgFolders user{t.path("config"), t.path("state"), t.path("cache")};
        const RunFolders folders = RunFolders::choose(work, user);
        EXPECT_EQ(folders.inWorkingDirectory, c.inWorkingDirectory);
        if (c.inWorkingDirectory) {
            // The working-directory case gives relative paths starting with "./", not absolute
            // ones.
            EXPECT_EQ(folders.settingsFile, "./RoruDize.ini");
            EXPECT_EQ(folders.logFolder, ".");
            EXPECT_EQ(folders.crashReportFolder, "./dump_report");
            // Choosing the working directory must not create anything in the user's folders.
            EXPECT_FALSE(QFileInfo::exists(t.path("config"))) << "nothing made in the user's folders";
        } else {
            EXPECT_EQ(folders.settingsFile, t.path("config/vantrel/RoruDize.ini"));
            EXPECT_EQ(folders.logFolder, t.path("state/vantrel"));
            EXPECT_EQ(folders.crashReportFolder, t.path("cache/vantrel/dump_report"));
            // On fallback choose creates each of the three folders, not only returns their paths.
            for (const char* made : {"config/vantrel", "state/vantrel", "cache/vantrel"})
                EXPECT_TRUE(QFileInfo(t.path(made)).isDir()) << made;
        }
        // The removed-folder case has nothing to list; otherwise no file whose name contains
        // "probe", hidden ones included, may remain after choose.
        if (QFileInfo::exists(work)) {
            EXPECT_FALSE(QDir(work).entryList(QDir::Hidden | QDir::Files).join(u' ').contains("probe"))
                << "the write probe is removed";
        }
    }
}

// Users keep "[EditCellMode] READONLY=0" beside their files; a folder that
// is otherwise theirs still gets no log of ours.
TEST(RunFolders, SettingsFileInTheWorkingDirectoryIsTheOneUsedWhereverTheLogGoes)
{
    TempFolder t;
    const QString work = t.path("work");
    // A settings file beside a data file, with no language index or log configuration, leaves the
    // folder the user's, yet that settings file is the one used while log and crash reports go to
    // the state and cache folders.
    writeFile(work + "/RoruDize.ini", "[EditCellMode]\nREADONLY=0\n");
    writeFile(work + "/line.db", "x");
    const RunFolders folders = RunFolders::choose(work, XdgFolders{t.path("c"), t.path("s"), t.path("k")});
    EXPECT_FALSE(folders.inWorkingDirectory);
    EXPECT_EQ(folders.settingsFile, "./RoruDize.ini");
    EXPECT_EQ(folders.logFolder, t.path("s/vantrel"));
    EXPECT_EQ(folders.crashReportFolder, t.path("k/vantrel/dump_report"));

    // A folder named RoruDize.ini is no settings file.
    TempFolder other;
    // Only a file counts: a directory of the same name is passed over and the settings path falls
    // back to the config folder.
    QDir().mkpath(other.path("work/RoruDize.ini"));
    EXPECT_EQ(RunFolders::choose(other.path("work"), XdgFolders{other.path("c"), other.path("s"), other.path("k")})
                  .settingsFile,
              other.path("c/vantrel/RoruDize.ini"));
}

TEST(RunFolders, ReadOnlyOwnFolderSendsEverythingToTheUsersFolders)
{
    // Root ignores permission bits, so the read-only setup below would not hold.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into a folder without write bits";
    TempFolder t;
    const QString work = t.path("work");
    writeFile(work + "/log4cplus.cfg", "");
    // With log4cplus.cfg alone the folder would count as the application's own; removing its write
    // bit shows that the folder must also be writable.
    QFile::setPermissions(work, QFile::ReadOwner | QFile::ExeOwner);
    const RunFolders folders = RunFolders::choose(work, XdgFolders{t.path("c"), t.path("s"), t.path("k")});
    // Write permission comes back right after choose and before any check, so the temporary folder
    // can still be removed.
    QFile::setPermissions(work, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(folders.inWorkingDirectory);
    EXPECT_EQ(folders.settingsFile, t.path("c/vantrel/RoruDize.ini"));
}

TEST(RunFolders, XdgVariablesHoldOnlyWhenAbsolute)
{
    TempFolder t;
    // HOME points at the temporary root, so the fallbacks for the other variables land inside it.
    ScopedEnv home("HOME", t.root().toUtf8());
    ScopedEnv config("XDG_CONFIG_HOME", t.path("cfg").toUtf8());
    // A relative value is ignored like an unset one: state falls back to HOME/.local/state, and
    // the unset cache variable falls back to HOME/.cache.
    ScopedEnv state("XDG_STATE_HOME", QByteArray("relative/state"));
    ScopedEnv cache("XDG_CACHE_HOME", std::nullopt);
    const XdgFolders user = XdgFolders::fromEnvironment();
    EXPECT_EQ(user.config, t.path("cfg"));
    EXPECT_EQ(user.state, t.path(".local/state"));
    EXPECT_EQ(user.cache, t.path(".cache"));
}

TEST(RunFolders, InstalledProgramFolderIsBinBesideShareVantrel)
{
    TempFolder t;
    // An installed layout is a bin folder whose sibling share/vantrel holds the language index; a
    // build folder holding the index directly is not one, and neither is a missing path or an
    // empty one.
    writeFile(t.path("usr/share/vantrel/Language/Language.xml"), "<Language/>");
    QDir().mkpath(t.path("usr/bin"));
    writeFile(t.path("build/Language/Language.xml"), "<Language/>");
    EXPECT_TRUE(isInstalledProgramFolder(t.path("usr/bin")));
    EXPECT_FALSE(isInstalledProgramFolder(t.path("build"))) << "a build folder holds its data beside it";
    EXPECT_FALSE(isInstalledProgramFolder(t.path("elsewhere")));
    EXPECT_FALSE(isInstalledProgramFolder(QString()));
}

TEST(Logging, RelativeLogFileNamesCountFromTheLogFolder)
{
    TempFolder t;
    const QString absolute = t.path("absolute.log");
    // Appender R names a relative file and A an absolute one; the second argument to configure is
    // the folder that relative names count from, so ./log/vantrel.log lands at
    // state/log/vantrel.log, while CreateDirs makes the log subfolder.
    writeAll(t.path("log.cfg"), QStringLiteral("log4cplus.rootLogger=ERROR, R, A\n"
                                               "log4cplus.appender.R=log4cplus::FileAppender\n"
                                               "log4cplus.appender.R.File=./log/vantrel.log\n"
                                               "log4cplus.appender.R.CreateDirs=true\n"
                                               "log4cplus.appender.R.layout=log4cplus::PatternLayout\n"
                                               "log4cplus.appender.R.layout.ConversionPattern=%m%n\n"
                                               "log4cplus.appender.A=log4cplus::FileAppender\n"
                                               "log4cplus.appender.A.File=%1\n"
                                               "log4cplus.appender.A.layout=log4cplus::PatternLayout\n"
                                               "log4cplus.appender.A.layout.ConversionPattern=%m%n\n")
                                    .arg(absolute)
                                    .toUtf8());
    ASSERT_TRUE(vlog::configure(t.path("log.cfg").toStdString(), t.path("state")));
    VLOG_ERROR("MainWnd/Vantrel", "entry for both files");
    EXPECT_TRUE(QString::fromUtf8(readAll(t.path("state/log/vantrel.log"))).startsWith("entry for both files"));
    EXPECT_TRUE(QString::fromUtf8(readAll(absolute)).startsWith("entry for both files"));
    // A missing configuration file makes configure return false.
    EXPECT_FALSE(vlog::configure(t.path("missing.cfg").toStdString(), t.path("state")));
}
