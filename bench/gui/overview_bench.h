#pragma once

class CMainFrame;
class CVantrelApp;

// The overview's figures in the window (scan beside the scan alone, the
// event loop's longest stall meanwhile, the strip's paint, a click to a
// page, memory). Returns 0, or 1 when a step failed.
int runOverviewBench(CVantrelApp& app, CMainFrame& frame);
