/*
 * Keeps each round's wall and CPU seconds for ours and for the shell in parallel vectors, one
 * entry per add call, and report turns them into Google Benchmark counters: medians of each, their
 * wall and CPU ratios, the lowest and highest per-round ratio, records per second and our peak
 * memory.
 */
#include "paired_runs.h"

#include <algorithm>

void PairedRuns::add(const ProcessRun& oursRun, const ProcessRun& shellRun)
{
    ours.push_back(oursRun.seconds);
    shell.push_back(shellRun.seconds);
    oursCpu.push_back(oursRun.cpuSeconds);
    shellCpu.push_back(shellRun.cpuSeconds);
    // Only our run's peak memory is kept, as the largest seen over all rounds.
    peakMB = std::max(peakMB, oursRun.peakMB);
}

void PairedRuns::report(benchmark::State& state, int rows) const
{
    const double o = median(ours);
    const double s = median(shell);
    std::vector<double> ratios;
    // Each ratio pairs ours[i] with shell[i] of the same round: 0.9 s against 1.0 s gives 0.9.
    for (size_t i = 0; i < ours.size(); ++i)
        ratios.push_back(ours[i] / shell[i]);
    // The iteration time is our median over all rounds, not the latest round.
    state.SetIterationTime(o);
    state.counters["shell_ms"] = s * 1000;
    state.counters["ratio_vs_shell"] = o / s;
    state.counters["cpu_ratio_vs_shell"] = median(oursCpu) / median(shellCpu);
    state.counters["round_ratio_min"] = ratios.empty() ? 0 : *std::min_element(ratios.begin(), ratios.end());
    state.counters["round_ratio_max"] = ratios.empty() ? 0 : *std::max_element(ratios.begin(), ratios.end());
    state.counters["records_per_s"] = rows / o;
    state.counters["peak_MB"] = peakMB;
}
