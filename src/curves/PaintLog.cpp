/*
 * Writes timing lines to stderr, each with monotonic wall time and the painting thread's CPU time,
 * only when an environment flag is set.
 */
#include "curves/PaintLog.h"

#include <QtGlobal>

#include <cstdio>
#include <ctime>

namespace paintlog {
namespace {

double seconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    // Whole seconds plus the nanosecond part as a fraction.
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

bool enabled()
{
    // A function-local static, read on the first call only, so setting the variable later in the
    // run has no effect.
    static const bool on = !qEnvironmentVariableIsEmpty("VANTREL_PAINT_LOG");
    return on;
}

void note(const char* what)
{
    if (!enabled())
        return;
    std::fprintf(stderr, "vantrel-paint %s %.6f %.6f\n", what, seconds(CLOCK_MONOTONIC),
                 seconds(CLOCK_THREAD_CPUTIME_ID));
    std::fflush(stderr);
}

} // namespace paintlog
