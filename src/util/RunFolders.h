#pragma once
#include <QString>

// The user's base folders of the XDG base-directory rules: $XDG_CONFIG_HOME,
// $XDG_STATE_HOME and $XDG_CACHE_HOME where they hold absolute paths, else
// ~/.config, ~/.local/state and ~/.cache.
struct XdgFolders {
    QString config;
    QString state;
    QString cache;

    static XdgFolders fromEnvironment();
};

// Where one run of the application keeps what it writes: the settings file,
// the log and the crash reports.
//
// They stay in the working directory, as they always have, when that is the
// application's own folder (it holds Language/Language.xml or
// log4cplus.cfg: the build folder, an unpacked copy, a folder set up for the
// program) and takes new files. Anywhere else - the home folder a desktop
// menu starts the program in, a read-only folder, any folder of the user's
// own documents - they go to the user's folders instead, so the program
// never litters a folder it was merely started in:
//   settings       <config>/vantrel/RoruDize.ini, unless the working
//                  directory holds a RoruDize.ini: the user put it there
//                  for the program, which then reads and writes that one
//   log            <state>/vantrel/  (the log configuration's relative file names)
//   crash reports  <cache>/vantrel/dump_report/
struct RunFolders {
    bool inWorkingDirectory = true;
    QString settingsFile = QStringLiteral("./RoruDize.ini");
    // The folder relative log file names of log4cplus.cfg count from.
    QString logFolder = QStringLiteral(".");
    QString crashReportFolder = QStringLiteral("./dump_report");

    // Decides for `workingDirectory` and makes the user's folders it picks.
    static RunFolders choose(const QString& workingDirectory, const XdgFolders& user);
    // Whether `folder` is the application's own and takes new files.
    static bool isOwnFolder(const QString& folder);
};
