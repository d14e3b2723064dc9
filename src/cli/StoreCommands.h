#pragma once
#include <QStringList>

// vantrel-cli info, query, sample and cache; args are the words after the
// command.
int runInfoCommand(QStringList args);
int runQueryCommand(QStringList args);
int runSampleCommand(QStringList args);
// Where the kept passes of files are and what they take; --clear empties it.
int runCacheCommand(QStringList args);
