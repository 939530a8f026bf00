#include "CommandEnd.h"
#include "Commands.h"
#include "DryRun.h"
#include "Interrupts.h"
#include "Options.h"
#include "Outputs.h"
#include "Pictures.h"
#include "Progress.h"
#include "Resume.h"
#include "experiment/Runner.h"
#include "runtime/Random.h"
#include "tables/GzipWriter.h"
#include "tables/KeptRuns.h"

#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

namespace zirpax::batch {

namespace {

// Tells the progress bar of each configuration that reached its precision, so that it
// estimates the runs still needed from the runs these took.
class TPrecisionProgress final : public experiment::TRunConsumer
{
public:
    TPrecisionProgress(experiment::TRunConsumer& next, TProgressBar& bar) : Next(next), Bar(bar) {}

    void Consume(const experiment::TRunResult& result) override
    {
        Next.Consume(result);
        ++Runs;
    }
    void Reached(const sensitivity::TRunningMoments& moments) override
    {
        Next.Reached(moments);
        Bar.ConfigurationDone(Runs);
    }

private:
    experiment::TRunConsumer& Next;
    TProgressBar& Bar;
    std::uint64_t Runs = 0;
};

TProgressMode ProgressMode(TProgressWish wish)
{
    if (wish == TProgressWish::Never)
        return TProgressMode::Off;
    if (::isatty(STDERR_FILENO) == 1)
        return TProgressMode::Redrawn;
    return wish == TProgressWish::Always ? TProgressMode::Lines : TProgressMode::Off;
}

// One play of an experiment, step by step; each step that ends the command early
// gives its exit code.
class TPlay
{
public:
    TBatchOptions Options;

    std::optional<int> Settle();
    std::optional<int> Prepare();
    int DryRun();
    int Play();

private:
    experiment::TRunPlan RunPlan() const;
    std::uint64_t PlayRuns(experiment::TRunPlan plan, TProgress& done, TProgressBar& bar);
    // Kept runs are removed once the outputs are in place, and left for --resume when
    // the command was interrupted.
    void Forget(bool keep)
    {
        if (Kept)
            keep ? Kept->Close() : Kept->Remove();
    }

    bool SeedKept = false;
    std::optional<TOutputs> Outputs;
    std::optional<tables::TKeptRuns> Kept;
    std::string Hint; // what an interrupt's message adds about resuming
};

// The seed first, as a design's points are made from it, once: the given one, that of
// the runs an interrupted run of this command kept, or one from the clock (none for a
// dry run). Then what only the finished experiment tells.
std::optional<int> TPlay::Settle()
{
    try {
        const std::optional<std::uint64_t> kept =
            !Options.SeedGiven && Options.Resume ? KeptSeed(Options) : std::nullopt;
        SeedKept = kept.has_value();
        const std::uint64_t seed = Options.SeedGiven ? Options.Experiment.Seed
                                   : kept            ? *kept
                                   : Options.DryRun  ? 0
                                                     : SeedFromClock();
        SettleExperiment(Options, seed);
    } catch (const std::runtime_error& error) {
        return GiveUp(nullptr, error, ExitBadOptions);
    }
    return std::nullopt;
}

// Every output and the kept runs looked at, nothing created yet. A dry run makes the
// same checks, and reads the kept runs without a change.
std::optional<int> TPlay::Prepare()
{
    try {
        Outputs.emplace(Options, Options.Experiment, Options.Shard);
        Outputs->UseThreads(Options.Threads);
        if (Outputs->Files().AnyStreams()) {
            if (Options.Resume)
                throw tables::EResumeError("--resume: outputs on standard output, a pipe or a "
                                           "device cannot be resumed: their bytes are gone; "
                                           "write them to files");
            Hint = "; outputs on standard output, a pipe or a device cannot be resumed";
        } else if (!Options.Experiment.Precision) {
            // The workers format the table's rows; other outputs of rows take every step.
            const experiment::TExperiment& e = Options.Experiment;
            Kept.emplace(KeptRunsPathOf(Options), CommandIdentity(Options),
                         Outputs->WantsTable() ? std::optional(e.Measure)
                         : Outputs->WantsRuns() || Outputs->WantsSteps()
                             ? std::optional(experiment::TCadence{})
                             : std::nullopt,
                         Outputs->WantsOutcomes(), &InterruptFlag());
            Options.DryRun ? Kept->Look() : Kept->Claim();
            if (Options.Resume) {
                Kept->KeptSeed(); // refuses another command's or version's runs
                // Every kept run checked before a file is made.
                const experiment::TShard part = Options.Shard.value_or(experiment::TShard{});
                Kept->Count(part.Begin(e.Pairs()), part.End(e.Pairs()), e);
            }
            Hint = "; the same command with --resume goes on from there";
        }
    } catch (const std::runtime_error& error) {
        return GiveUp(nullptr, error, ExitBadOptions);
    }
    return std::nullopt;
}

int TPlay::DryRun()
{
    if (const std::optional<int> exitCode =
            WriteExperimentFile(Options, Options.SeedGiven || SeedKept))
        return *exitCode;
    const std::vector<std::string> lines =
        PlayPlan(Options, Options.SeedGiven || SeedKept, Kept ? &*Kept : nullptr, *Outputs);
    if (InterruptAsked())
        return Interrupted({}, nullptr);
    const int exitCode = PrintPlan(lines);
    // Where progress is shown: the time differs from machine to machine, the plan not.
    if (exitCode == ExitOk && ProgressMode(Options.Progress) != TProgressMode::Off)
        if (const std::optional<std::string> time = EstimateTime(Options))
            Complain(*time);
    return InterruptAsked() ? Interrupted({}, nullptr) : exitCode;
}

experiment::TRunPlan TPlay::RunPlan() const
{
    experiment::TRunPlan plan{Options.Experiment};
    const experiment::TShard shard = Options.Shard.value_or(experiment::TShard{});
    plan.Begin = shard.Begin(plan.Experiment.Pairs());
    plan.End = shard.End(plan.Experiment.Pairs());
    plan.Threads = Options.Threads;
    plan.Stop = &InterruptFlag();
    // The workers format the rows: those the table keeps, or for the kept runs of a band
    // plot or of the indices without a table, every step.
    const bool everyStep = Kept && (Outputs->WantsRuns() || Outputs->WantsSteps());
    plan.FormatRows = Outputs->RowFormat(everyStep);
    if (Outputs->CompressesTable())
        plan.PackRows = tables::AppendGzipMember;
    // And each run's kept record, compressed, so the consumer only appends it; with a .gz
    // table its rows are the table's member, compressed once for both.
    if (Kept)
        plan.KeepRun = [kept = &*Kept, outcomes = Outputs->WantsOutcomes()](
                           const experiment::TRunResult& result, std::string& member) {
            kept->Pack(result, result.Rows, outcomes ? result.Outcome : std::nullopt, member,
                       result.Member);
        };
    return plan;
}

// The kept runs go to the outputs and the fresh kept file first and are not played
// again; then the rest. Returns the runs done.
std::uint64_t TPlay::PlayRuns(experiment::TRunPlan plan, TProgress& done, TProgressBar& bar)
{
    const experiment::TExperiment& e = Options.Experiment;
    std::uint64_t replayed = 0;
    if (Kept)
        replayed = Kept->Start(
            e.Seed, Options.Resume, plan.Begin, plan.End,
            [this](const experiment::TRunResult& result) { Outputs->Consume(result); }, e);
    plan.Begin += replayed;
    done.Done = replayed;
    TKeepingConsumer consumer(*Outputs, Kept ? &*Kept : nullptr);
    const auto progress = [&](std::uint64_t runs) {
        done.Done = replayed + runs;
        bar.Update(done.Done);
    };
    if (e.Precision) {
        bar.SizeToPrecision(e.Configurations(), experiment::PrecisionBlock);
        TPrecisionProgress watched(consumer, bar);
        return experiment::RunToPrecision(plan, watched, progress);
    }
    return replayed + RunExperiment(plan, consumer, progress);
}

int TPlay::Play()
{
    const experiment::TRunPlan plan = RunPlan();
    TProgress done{0, plan.End - plan.Begin, true};
    std::optional<TPicturesApplication> qt;
    try {
        // Before any file is created, so that a missing module leaves nothing half done.
        if (!Options.MoviePath.empty())
            Pictures();
        if (!Options.PlotPath.empty() || !Options.SensitivityPlotPath.empty())
            qt.emplace();
    } catch (const EPicturesMissing& error) {
        return GiveUp(&*Outputs, error, ExitFailed, {0, done.Total, false});
    }
    TProgressBar bar(done.Total, stderr, ProgressMode(Options.Progress));
    try {
        // Only now is anything created: the temporaries, removed again on any failure.
        Outputs->Files().Open([&bar] { bar.Clear(); });
    } catch (const EOutputError& error) {
        return GiveUp(&*Outputs, error, ExitBadOptions, {0, done.Total, false});
    }
    // Only once the options have all passed, so that a fault stays the one line.
    const std::uint64_t seed = Options.Experiment.Seed;
    if (!Options.SeedGiven)
        Complain("seed " + std::to_string(seed) + " (repeat with --seed " + std::to_string(seed) +
                 ")");
    try {
        Outputs->Begin();
        done.Done = PlayRuns(plan, done, bar);
        // The last state stays on its own line, unless output follows on the same terminal.
        if (InterruptAsked() || Outputs->Files().AnyOnTerminal())
            bar.Clear();
        else
            bar.Finish(done.Done);
        if (!InterruptAsked() && Outputs->Movie())
            Pictures().RecordMovie(
                Options.Experiment, Options.Movie,
                [file = Outputs->Movie()](std::string_view bytes) { file->Write(bytes); },
                &InterruptFlag());
        const int exitCode = Conclude(*Outputs, done, Hint);
        Forget(exitCode != ExitOk);
        return exitCode;
    } catch (const std::exception& error) {
        bar.Clear();
        Forget(InterruptAsked());
        return GiveUp(&*Outputs, error, ExitFailed, done, Hint);
    }
}

} // namespace

int PlayMain(int argc, const char* const* argv)
{
    TPlay play;
    if (const std::optional<int> exitCode = ReadCommandLine(
            [&] { return ParseCommandLine(argc, argv, std::thread::hardware_concurrency()); },
            play.Options))
        return *exitCode;
    if (const std::optional<int> exitCode = play.Settle())
        return *exitCode;
    if (const std::optional<int> exitCode = play.Prepare())
        return *exitCode;
    if (play.Options.DryRun)
        return play.DryRun();
    return play.Play();
}

} // namespace zirpax::batch
