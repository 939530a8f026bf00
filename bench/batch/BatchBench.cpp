// Runs per second at the default configuration with one worker and with every core, and
// the tool's peak memory for 100 and for 10 000 runs.
#include "batch/Outputs.h"
#include "experiment/Runner.h"
#include "experiment/Statistics.h"
#include "experiment/StepBands.h"
#include "tables/Table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using namespace zirpax::batch;
using namespace zirpax::experiment;

// The workers format the table's rows, as the tool has them do.
void FormatRows(std::string& rows, const TExperiment& e, const TConfiguration& c,
                const TRunResult& result)
{
    zirpax::tables::AppendRows(rows, e.Seed, c, result.Run, result.Steps);
}

// Does with each run what the tool does when asked for every output, minus the disk.
class TAllOutputs final : public TRunConsumer
{
public:
    TAllOutputs(int persons, int steps) : Summary(persons, steps), Bands(persons, steps) {}

    void Consume(const TRunResult& result) override
    {
        Bytes += result.Rows.size();
        Summary.Add(OutcomeOf(result.Steps));
        Bands.Add(result.Steps);
    }

    std::size_t Bytes = 0;
    TOutcomeStatistics Summary;
    TStepBands Bands;
};

void BM_RunsPerSecond(benchmark::State& state)
{
    TExperiment e; // the window's defaults: 1800 persons, 0,0 and 59,59, 1000 steps
    e.Seed = 1;
    e.Runs = MaxRuns;
    TRunPlan plan(e);
    plan.Threads = static_cast<unsigned>(state.range(0));
    const std::uint64_t batch = 8 * plan.Threads;
    plan.FormatRows = FormatRows;
    std::uint64_t runs = 0;
    TAllOutputs outputs(zirpax::DefaultPersons, plan.Experiment.Steps);
    for (auto _ : state) {
        plan.End = plan.Begin + batch;
        RunExperiment(plan, outputs);
        benchmark::DoNotOptimize(outputs.Bytes);
        plan.Begin = plan.End;
        runs += batch;
    }
    state.counters["runs_per_second"] =
        benchmark::Counter(static_cast<double>(runs), benchmark::Counter::kIsRate);
    state.counters["threads"] = static_cast<double>(plan.Threads);
}
BENCHMARK(BM_RunsPerSecond)
    ->Arg(1)
    ->Arg(std::max(1u, std::thread::hardware_concurrency()))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(5.0);

// The same total of runs (40 at the defaults, 1800 persons, 1000 steps) as one
// configuration and as a sweep of 5 (Berta in five cells), through the tool's own
// outputs into /dev/null: a sweep must cost no more per run. Timed by the process's CPU
// time, so that other work on a shared machine does not tilt one side; run both
// interleaved (--benchmark_enable_random_interleaving=true) with repetitions.
void BM_SweepRunsPerSecond(benchmark::State& state)
{
    const auto configurations = static_cast<int>(state.range(0));
    TExperiment sweep;
    sweep.Seed = 1;
    sweep.Sweep().Bertas.clear();
    for (int i = 0; i < configurations; ++i)
        sweep.Sweep().Bertas.push_back({59 - i, 59});
    sweep.Runs = 40 / static_cast<std::uint64_t>(configurations);
    TOutputPaths paths;
    paths.CsvPath = "/dev/null";
    paths.SummaryPath = "/dev/null";
    paths.OutputsTyped = {TOutputKind::Table, TOutputKind::Summary};
    std::uint64_t runs = 0;
    for (auto _ : state) {
        TOutputs outputs(paths, sweep, std::nullopt);
        outputs.Files().Open({});
        outputs.Begin();
        TRunPlan plan(sweep);
        plan.End = sweep.Pairs();
        plan.Threads = std::max(1u, std::thread::hardware_concurrency());
        plan.FormatRows = FormatRows;
        runs += RunExperiment(plan, outputs);
        outputs.End();
        outputs.Files().Commit();
    }
    state.counters["runs_per_cpu_second"] =
        benchmark::Counter(static_cast<double>(runs), benchmark::Counter::kIsRate);
    state.counters["configurations"] = configurations;
}
BENCHMARK(BM_SweepRunsPerSecond)
    ->Arg(1)
    ->Arg(5)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->MinTime(2.0);

// Runs the tool with every output at the defaults and reads its peak resident memory
// from the kernel; a child process per figure, so one figure cannot inherit another's.
void BM_PeakMemory(benchmark::State& state)
{
    const std::string runs = std::to_string(state.range(0));
    char plotTemplate[] = "/tmp/zirpax-batch-bench-XXXXXX.svg";
    const int plotFile = mkstemps(plotTemplate, 4);
    if (plotFile < 0) {
        state.SkipWithError("cannot make a temporary file");
        return;
    }
    close(plotFile);
    std::vector<std::string> args{ZIRPAX_BATCH_EXECUTABLE,
                                  "--seed",
                                  "1",
                                  "--runs",
                                  runs,
                                  "--csv",
                                  "/dev/null",
                                  "--summary",
                                  "/dev/null",
                                  "--plot",
                                  plotTemplate};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    long peakKiB = 0;
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cannot start zirpax-batch");
            break;
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("zirpax-batch failed");
            break;
        }
        peakKiB = usage.ru_maxrss; // kilobytes on Linux
    }
    std::remove(plotTemplate);
    state.counters["peak_rss_MiB"] = static_cast<double>(peakKiB) / 1024.0;
    state.counters["runs"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_PeakMemory)
    ->Arg(100)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
