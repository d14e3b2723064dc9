#pragma once

class CMainFrame;
class CVantrelApp;

// The Alarm Analysis view in the window on generated plants' alarm files
// (1M records): the analysis in its worker beside the same pass alone and
// the sqlite3 shell counting the raises per 10 minutes, the event loop's
// longest stall meanwhile, and the memory the analysis adds for files of
// as many intervals but 4 times the records, and of 100 times the alarm
// IDs. Returns 0, or 1 when a step failed.
int runAlarmViewBench(CVantrelApp& app, CMainFrame& frame);
