#pragma once
#include <QStringList>

// `vantrel-cli excursions FILE --column NAME [--above X] [--below Y]
// [--min-seconds S] [--from T] [--to T]`: every run of consecutive records
// whose value lies beyond a limit, as CSV with the header
// "side,start,end,seconds,extreme,records".
int runExcursionsCommand(QStringList args);
