#pragma once

// Opt-in timing of what the curve view puts on screen, for the benchmark
// that drives the application on an X server and waits for the last
// change after a click. With VANTREL_PAINT_LOG set in the environment,
// every paint of the chart and of the overview strip writes one line to
// stderr:
//   vantrel-paint WHAT MONOTONIC_SECONDS WINDOW_THREAD_CPU_SECONDS
// WHAT names the widget; the clock is CLOCK_MONOTONIC and the CPU time that
// of the thread that paints (the window's). Unset, it costs one test of a
// flag read once.
namespace paintlog {

bool enabled();
// Writes the line for `what` when enabled.
void note(const char* what);

} // namespace paintlog
