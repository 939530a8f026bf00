#include "BatchProgram.h"

#include "CsvWriter.h"
#include "Options.h"
#include "OutputFile.h"
#include "Plot.h"
#include "Progress.h"
#include "Runner.h"
#include "StepBands.h"
#include "Summary.h"
#include "runtime/Random.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zirpax::batch {

namespace {

constexpr const char* Name = "zirpax-batch";

std::uint64_t SeedFromClock()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return Mix64(static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}

std::string PlotTitle(const TBatchOptions& o)
{
    const TExperiment& e = o.Experiment;
    return "Rumour and denial: " + std::to_string(e.Persons) + " persons, Anton at (" +
           std::to_string(e.AntonX) + ", " + std::to_string(e.AntonY) + "), Berta at (" +
           std::to_string(e.BertaX) + ", " + std::to_string(e.BertaY) + ")";
}

std::string PlotSubtitle(const TBatchOptions& o)
{
    return "seed " + std::to_string(o.Experiment.Seed) + ", " + std::to_string(o.RunCount) +
           " runs (" + std::to_string(o.FirstRun) + ".." +
           std::to_string(o.FirstRun + o.RunCount - 1) + " of " + std::to_string(o.Runs) + ") of " +
           std::to_string(o.Experiment.Steps) + " steps";
}

// Every output the options ask for, fed run by run in run order.
class TOutputs final : public TRunConsumer
{
public:
    explicit TOutputs(const TBatchOptions& o) : Options(o)
    {
        // Opened before the first run, so a path that cannot be written stops the tool
        // before any work; the first failure discards what was opened already.
        try {
            if (!o.CsvPath.empty())
                Csv = std::make_unique<TOutputFile>(o.CsvPath, "--csv");
            if (!o.SummaryPath.empty())
                SummaryFile = std::make_unique<TOutputFile>(o.SummaryPath, "--summary");
            if (!o.PlotPath.empty())
                PlotFile = std::make_unique<TOutputFile>(o.PlotPath, "--plot");
        } catch (...) {
            DiscardAll();
            throw;
        }
        if (SummaryFile)
            Summary.emplace(o.Experiment.Persons, o.Experiment.Steps);
        if (PlotFile)
            Bands.emplace(o.Experiment.Persons, o.Experiment.Steps);
    }

    bool WantsCsv() const { return Csv != nullptr; }

    void Begin()
    {
        // The header belongs to the start of the whole table, so shards concatenate.
        if (Csv && Options.FirstRun == 0)
            Csv->Write(CsvHeader);
        if (SummaryFile)
            SummaryFile->Write("# " + Describe(Options) + "\n" + TSummary::RunHeader());
    }

    void Consume(const TRunResult& result) override
    {
        if (Csv)
            Csv->Write(result.Csv);
        if (SummaryFile) {
            const TRunOutcome outcome = OutcomeOf(result.Steps);
            SummaryFile->Write(TSummary::RunLine(Options.Experiment.Seed, result.Run, outcome));
            Summary->Add(outcome);
        }
        if (Bands)
            Bands->Add(result.Steps);
    }

    void End()
    {
        if (SummaryFile) {
            SummaryFile->Write("\n");
            SummaryFile->Write(Summary->StatisticsBlock());
        }
        if (PlotFile) {
            const TPlotData plot{PlotTitle(Options), PlotSubtitle(Options),
                                 Options.Experiment.Steps, Bands->Points()};
            const bool png = PlotFormatOf(Options.PlotPath) == TPlotFormat::Png;
            PlotFile->Write(png ? RenderPng(plot) : RenderSvg(plot));
        }
        for (TOutputFile* file : Files())
            file->Close();
    }

    void DiscardAll() noexcept
    {
        for (TOutputFile* file : Files())
            file->Discard();
    }

private:
    std::vector<TOutputFile*> Files()
    {
        std::vector<TOutputFile*> files;
        for (auto* file : {Csv.get(), SummaryFile.get(), PlotFile.get()})
            if (file)
                files.push_back(file);
        return files;
    }

    const TBatchOptions& Options;
    std::unique_ptr<TOutputFile> Csv;
    std::unique_ptr<TOutputFile> SummaryFile;
    std::unique_ptr<TOutputFile> PlotFile;
    std::optional<TSummary> Summary;
    std::optional<TStepBands> Bands;
};

void Complain(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", Name, message.c_str());
}

} // namespace

int BatchMain(int argc, const char* const* argv)
{
    TBatchOptions options;
    try {
        TCommandLine line = ParseCommandLine(argc, argv, std::thread::hardware_concurrency());
        if (!line.Options) {
            std::fputs(line.Help.c_str(), stdout);
            return std::fflush(stdout) == 0 ? ExitOk : ExitFailed;
        }
        options = *line.Options;
    } catch (const EOptionError& e) {
        Complain(e.what());
        return ExitBadOptions;
    }
    if (!options.SeedGiven)
        options.Experiment.Seed = SeedFromClock();

    std::optional<TOutputs> outputs;
    try {
        outputs.emplace(options);
    } catch (const EOutputError& e) {
        Complain(e.what());
        return ExitBadOptions;
    }
    // Only once the options have all passed, so that a fault stays the one line.
    if (!options.SeedGiven)
        Complain("seed " + std::to_string(options.Experiment.Seed) + " (repeat with --seed " +
                 std::to_string(options.Experiment.Seed) + ")");

    TProgressBar progress(options.RunCount, stderr, ::isatty(STDERR_FILENO) == 1);
    const TRunPlan plan{options.Experiment, options.FirstRun, options.RunCount, options.Threads,
                        outputs->WantsCsv()};
    std::uint64_t done = 0;
    try {
        outputs->Begin();
        RunExperiment(plan, *outputs, [&](std::uint64_t runs) {
            done = runs;
            progress.Update(runs);
        });
        progress.Finish(done);
        outputs->End();
    } catch (const std::exception& e) {
        progress.Finish(done);
        outputs->DiscardAll();
        Complain(e.what());
        return ExitFailed;
    }
    return ExitOk;
}

} // namespace zirpax::batch
