#pragma once
#include "store/RecordPage.h"

#include <QStringList>

class CDataOperator;

// vantrel-cli info, query and sample; args are the words after the command.
int runInfoCommand(QStringList args);
int runQueryCommand(QStringList args);
int runSampleCommand(QStringList args);

// Opens FILE into the store, or explains in one line why it cannot (the
// exit code to return; cli::Ok when it opened).
int openOrFail(CDataOperator& store, const QString& path, int rowsPerPage, DataFileKind* kind);
