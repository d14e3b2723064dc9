#pragma once

class CMainFrame;
class CVantrelApp;

// The history curves' figures, printed beside the store's own read of the
// same page in the same run. Returns 0, or 1 when a step failed.
int runCurveBench(CVantrelApp& app, CMainFrame& frame);
