#include "util/RunFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString baseFolder(const char* variable, const QString& fallback)
{
    // The rules ignore a relative value: it would depend on where the
    // program happened to start.
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(QDir::homePath() + u'/' + fallback);
}

// Tried, not guessed from permission bits, which say nothing for root or a
// read-only mount.
bool takesNewFiles(const QString& folder)
{
    QFile probe(QDir(folder).filePath(
        QStringLiteral(".vantrel-probe-%1").arg(QCoreApplication::applicationPid())));
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    probe.close();
    probe.remove();
    return true;
}

} // namespace

XdgFolders XdgFolders::fromEnvironment()
{
    return XdgFolders{baseFolder("XDG_CONFIG_HOME", QStringLiteral(".config")),
                      baseFolder("XDG_STATE_HOME", QStringLiteral(".local/state")),
                      baseFolder("XDG_CACHE_HOME", QStringLiteral(".cache"))};
}

bool RunFolders::isOwnFolder(const QString& folder)
{
    const QDir dir(folder);
    const bool holdsData = QFileInfo::exists(dir.filePath(QStringLiteral("Language/Language.xml")))
        || QFileInfo::exists(dir.filePath(QStringLiteral("log4cplus.cfg")));
    return holdsData && takesNewFiles(folder);
}

RunFolders RunFolders::choose(const QString& workingDirectory, const XdgFolders& user)
{
    RunFolders folders;
    if (isOwnFolder(workingDirectory))
        return folders;
    const QString config = QDir(user.config).filePath(QStringLiteral("vantrel"));
    const QString state = QDir(user.state).filePath(QStringLiteral("vantrel"));
    const QString cache = QDir(user.cache).filePath(QStringLiteral("vantrel"));
    // Made now: the settings file is written into its folder, and the crash
    // handler can only make the last level of its folder.
    for (const QString& folder : {config, state, cache})
        QDir().mkpath(folder);
    folders.inWorkingDirectory = false;
    // A settings file the user keeps in the folder ("READONLY=0 beside my
    // files") is the one the program reads and writes, wherever the log
    // goes: taking the user's folder instead would leave the grid read-only
    // with no word why.
    if (!QFileInfo(QDir(workingDirectory).filePath(QStringLiteral("RoruDize.ini"))).isFile())
        folders.settingsFile = QDir(config).filePath(QStringLiteral("RoruDize.ini"));
    folders.logFolder = state;
    folders.crashReportFolder = QDir(cache).filePath(QStringLiteral("dump_report"));
    return folders;
}
