#pragma once
#include <QStringList>

// `vantrel-cli trend FILE [--buckets N] [--columns A,B]`: the overview of a
// sample file as CSV, one line per bucket of consecutive records (bucket
// from 1, first key, first time, lowest and highest value per column).
int runTrendCommand(QStringList args);
