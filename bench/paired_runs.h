#pragma once
// Paired runs of whole processes for the benchmarks of vantrel_bench (the
// window's benchmark links no Google Benchmark, so this is not in
// bench_support).
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <vector>

// Whole processes of ours and of the sqlite3 shell, run in turn round
// after round, so load that comes and goes on a shared machine falls on
// both alike.
struct PairedRuns {
    std::vector<double> ours;
    std::vector<double> shell;
    std::vector<double> oursCpu;
    std::vector<double> shellCpu;
    double peakMB = 0;
    void add(const ProcessRun& oursRun, const ProcessRun& shellRun);
    // Medians of both, their ratio (wall and CPU), the spread of the
    // rounds' ratios, records per second and our peak memory.
    void report(benchmark::State& state, int rows) const;
};
