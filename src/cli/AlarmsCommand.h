#pragma once
#include <QStringList>

// `vantrel-cli alarms FILE [--from T] [--to T] [--format text|csv|json]
// [--alarm-language L]`: the alarm-management figures of an alarm file.
int runAlarmsCommand(QStringList args);

// `vantrel-cli oplog-summary FILE [--from T] [--to T] [--format text|csv|json]`:
// actions per user, per operation and per hour of the day of an operation log.
int runOplogSummaryCommand(QStringList args);
