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

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zirpax::batch {

namespace {

constexpr const char* Name = "zirpax-batch";

// Set by the signal handler; a lock-free atomic is safe to store there.
std::atomic<bool> InterruptAsked{false};
std::atomic<int> InterruptSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

extern "C" void OnInterrupt(int signal)
{
    InterruptSignal.store(signal);
    InterruptAsked.store(true);
}

void CatchInterrupts()
{
    struct sigaction action
    {
    };
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // writes go on; the work looks at the flag
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Holds SIGINT and SIGTERM back while the finished files are renamed into place, so an
// interrupt comes before all of them or after all of them.
class TInterruptsHeld
{
public:
    TInterruptsHeld()
    {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &set, &Previous);
    }
    ~TInterruptsHeld() { pthread_sigmask(SIG_SETMASK, &Previous, nullptr); }
    TInterruptsHeld(const TInterruptsHeld&) = delete;
    TInterruptsHeld& operator=(const TInterruptsHeld&) = delete;

private:
    sigset_t Previous;
};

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
    // Looks at every output, in the order typed, before anything is created: a path that
    // cannot be written, or two outputs naming one file, stop the tool untouched.
    explicit TOutputs(const TBatchOptions& o) : Options(o)
    {
        for (const std::string& option : o.OutputsTyped) {
            const std::string& path = option == "--csv"       ? o.CsvPath
                                      : option == "--summary" ? o.SummaryPath
                                                              : o.PlotPath;
            auto file = std::make_unique<TOutputFile>(path, option);
            for (const TOutputFile* earlier : Files())
                if (file->SameFileAs(*earlier))
                    throw EOutputError(file->Named() + " is the same file as " + earlier->Named());
            (option == "--csv"       ? Csv
             : option == "--summary" ? SummaryFile
                                     : PlotFile) = std::move(file);
        }
        if (SummaryFile)
            Summary.emplace(o.Experiment.Persons, o.Experiment.Steps);
        if (PlotFile)
            Bands.emplace(o.Experiment.Persons, o.Experiment.Steps);
    }

    bool WantsCsv() const { return Csv != nullptr; }

    bool AnyOnTerminal() const
    {
        const std::vector<TOutputFile*> files = Files();
        return std::ranges::any_of(files, [](TOutputFile* f) { return f->WritesToTerminal(); });
    }

    // Creates the temporaries; a failure leaves nothing behind.
    void Open(const std::function<void()>& beforeTerminalWrite)
    {
        for (TOutputFile* file : Files()) {
            file->Open();
            if (beforeTerminalWrite && file->WritesToTerminal())
                file->OnTerminalWrite(beforeTerminalWrite);
        }
    }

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

    // Completes every output and flushes it to the disk, still under its temporary name.
    void End()
    {
        if (SummaryFile) {
            SummaryFile->Write("\n");
            SummaryFile->Write(Summary->StatisticsBlock());
        }
        if (PlotFile) {
            const TPlotData plot{PlotTitle(Options), PlotSubtitle(Options),
                                 Options.Experiment.Steps, Bands->Points()};
            PlotFile->Write(RenderPlot(plot, PlotFormatOf(Options.PlotPath)));
        }
        for (TOutputFile* file : Files())
            file->Finish();
    }

    void Commit()
    {
        for (TOutputFile* file : Files())
            file->Commit();
    }

    void DiscardAll() noexcept
    {
        for (TOutputFile* file : Files())
            file->Discard();
    }

private:
    std::vector<TOutputFile*> Files() const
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

int Interrupted(std::uint64_t done, std::uint64_t total)
{
    const int signal = InterruptSignal.load();
    Complain(std::string(signal == SIGTERM ? "terminated" : "interrupted") + " after " +
             std::to_string(done) + " of " + std::to_string(total) + " runs; no file was written");
    return signal == SIGTERM ? ExitTerminated : ExitInterrupted;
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

    CatchInterrupts();
    TProgressBar progress(options.RunCount, stderr, ::isatty(STDERR_FILENO) == 1);
    try {
        // Only now is anything created: the temporaries, removed again on any failure.
        outputs->Open([&progress] { progress.Clear(); });
    } catch (const EOutputError& e) {
        outputs->DiscardAll();
        Complain(e.what());
        return ExitBadOptions;
    }
    // Only once the options have all passed, so that a fault stays the one line.
    if (!options.SeedGiven)
        Complain("seed " + std::to_string(options.Experiment.Seed) + " (repeat with --seed " +
                 std::to_string(options.Experiment.Seed) + ")");

    TRunPlan plan{options.Experiment, options.FirstRun, options.RunCount, options.Threads,
                  outputs->WantsCsv()};
    plan.Stop = &InterruptAsked;
    std::uint64_t done = 0;
    try {
        outputs->Begin();
        done = RunExperiment(plan, *outputs, [&](std::uint64_t runs) { progress.Update(runs); });
        // The last state stays on its own line, unless output follows on the same terminal.
        if (InterruptAsked.load() || outputs->AnyOnTerminal())
            progress.Clear();
        else
            progress.Finish(done);
        if (!InterruptAsked.load())
            outputs->End();
        const TInterruptsHeld held;
        if (InterruptAsked.load()) {
            outputs->DiscardAll();
            return Interrupted(done, options.RunCount);
        }
        outputs->Commit();
    } catch (const std::exception& e) {
        progress.Clear();
        outputs->DiscardAll();
        Complain(e.what());
        return ExitFailed;
    }
    return ExitOk;
}

} // namespace zirpax::batch
