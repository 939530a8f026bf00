#include "BatchProgram.h"

#include "Options.h"
#include "Outputs.h"
#include "Progress.h"
#include "experiment/Run.h"
#include "experiment/Runner.h"
#include "runtime/Random.h"
#include "tables/Merge.h"
#include "tables/Table.h"
#include "view/RunMovie.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QGuiApplication>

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

// Qt's notes about its own set-up (no runtime directory and the like) mean nothing to
// a user who asked for a picture; only its errors are passed on.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s: %s\n", Name, qPrintable(message));
}

// The Qt application a plot's fonts need, started once, only for a plot. The tool
// never opens a window, so it asks for the offscreen platform unless the user chose one.
class TQtApplication
{
public:
    TQtApplication()
    {
        qInstallMessageHandler(QuietQtMessages);
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            Arguments.insert(Arguments.end(), {"-platform", "offscreen"});
        for (std::string& argument : Arguments)
            Argv.push_back(argument.data());
        Argc = static_cast<int>(Arguments.size());
        Argv.push_back(nullptr);
        Application.emplace(Argc, Argv.data());
    }

private:
    // Qt keeps the arguments for the application's lifetime.
    std::vector<std::string> Arguments{Name};
    std::vector<char*> Argv;
    int Argc = 0;
    std::optional<QGuiApplication> Application;
};

void Complain(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", Name, message.c_str());
}

// Gives up on a command: every output it created is removed, and the fault said.
int GiveUp(TOutputs* outputs, const std::exception& fault, int exitCode)
{
    if (outputs)
        outputs->Files().DiscardAll();
    Complain(fault.what());
    return exitCode;
}

int Interrupted(std::uint64_t done, std::uint64_t total)
{
    const int signal = InterruptSignal.load();
    Complain(std::string(signal == SIGTERM ? "terminated" : "interrupted") + " after " +
             std::to_string(done) + " of " + std::to_string(total) + " runs; no file was written");
    return signal == SIGTERM ? ExitTerminated : ExitInterrupted;
}

// The end of a command: every output completed and renamed into place, or after an
// interrupt all of them discarded. The renames run with the interrupts held back.
int Conclude(TOutputs& outputs, std::uint64_t done, std::uint64_t total)
{
    if (!InterruptAsked.load())
        outputs.End();
    const TInterruptsHeld held;
    if (InterruptAsked.load()) {
        outputs.Files().DiscardAll();
        return Interrupted(done, total);
    }
    outputs.Files().Commit();
    return ExitOk;
}

// Plays the movie's run again, with the draws it had in the experiment, as the window
// would have shown it; the workers had every core meanwhile. Gives up between two steps
// on an interrupt; throws when a write fails.
void RecordMovie(const experiment::TExperiment& e, const TMovieOptions& movie, TOutputFile& file)
{
    const auto s = std::make_unique<TSimulation>();
    std::vector<experiment::TStepCounts> steps;
    view::TRunMovie recording([&file](std::string_view bytes) { file.Write(bytes); }, movie.Every,
                              movie.DelayMs);
    if (experiment::PlayRun(*s, e.Configuration(0), e.Seed, movie.Run, steps, &InterruptAsked,
                            recording))
        recording.Finish();
}

// Reads a command line into `options`; or prints the help, or reports a bad option, and
// gives the exit code for that.
template <class Parse, class TOptions>
std::optional<int> ReadCommandLine(Parse parse, TOptions& options)
{
    try {
        auto line = parse();
        if (!line.Options) {
            std::fputs(line.Help.c_str(), stdout);
            return std::fflush(stdout) == 0 ? ExitOk : ExitFailed;
        }
        options = *line.Options;
    } catch (const EOptionError& e) {
        Complain(e.what());
        return ExitBadOptions;
    }
    return std::nullopt;
}

// Plays the experiment, or the shard of it, that the options name.
int PlayMain(int argc, const char* const* argv)
{
    TBatchOptions options;
    if (const std::optional<int> exitCode = ReadCommandLine(
            [&] { return ParseCommandLine(argc, argv, std::thread::hardware_concurrency()); },
            options))
        return *exitCode;
    experiment::TExperiment& e = options.Experiment;
    if (!options.SeedGiven)
        e.Seed = SeedFromClock();

    std::optional<TOutputs> outputs;
    try {
        outputs.emplace(options, e, options.Shard);
    } catch (const EOutputError& error) {
        return GiveUp(nullptr, error, ExitBadOptions);
    }
    std::optional<TQtApplication> qt;
    if (!options.PlotPath.empty())
        qt.emplace();

    experiment::TRunPlan plan;
    plan.Experiment = e;
    const experiment::TShard shard = options.Shard.value_or(experiment::TShard{});
    plan.Begin = shard.Begin(e.Pairs());
    plan.End = shard.End(e.Pairs());
    plan.Threads = options.Threads;
    if (outputs->WantsTable())
        plan.FormatRows = [](std::string& rows, const experiment::TExperiment& x,
                             const experiment::TConfiguration& c,
                             const experiment::TRunResult& result) {
            tables::AppendRows(rows, x.Seed, c, result.Run, result.Steps, x.Measure);
        };
    plan.Stop = &InterruptAsked;
    const std::uint64_t total = plan.End - plan.Begin;

    CatchInterrupts();
    TProgressBar progress(total, stderr, ::isatty(STDERR_FILENO) == 1);
    try {
        // Only now is anything created: the temporaries, removed again on any failure.
        outputs->Files().Open([&progress] { progress.Clear(); });
    } catch (const EOutputError& error) {
        return GiveUp(&*outputs, error, ExitBadOptions);
    }
    // Only once the options have all passed, so that a fault stays the one line.
    if (!options.SeedGiven)
        Complain("seed " + std::to_string(e.Seed) + " (repeat with --seed " +
                 std::to_string(e.Seed) + ")");

    std::uint64_t done = 0;
    try {
        outputs->Begin();
        done = RunExperiment(plan, *outputs, [&](std::uint64_t runs) { progress.Update(runs); });
        // The last state stays on its own line, unless output follows on the same terminal.
        if (InterruptAsked.load() || outputs->Files().AnyOnTerminal())
            progress.Clear();
        else
            progress.Finish(done);
        if (!InterruptAsked.load() && outputs->Movie())
            RecordMovie(e, options.Movie, *outputs->Movie());
        return Conclude(*outputs, done, total);
    } catch (const std::exception& error) {
        progress.Clear();
        return GiveUp(&*outputs, error, ExitFailed);
    }
}

int MergeMain(int argc, const char* const* argv)
{
    TMergeOptions options;
    if (const std::optional<int> exitCode =
            ReadCommandLine([&] { return ParseMergeCommandLine(argc, argv); }, options))
        return *exitCode;

    std::vector<tables::TTableInfo> tables;
    std::optional<TOutputs> outputs;
    try {
        tables = tables::PlanMerge(options.Tables);
        const experiment::TExperiment& e = tables.front().Experiment;
        const char* outcomes = !options.SummaryPath.empty() ? "--summary"
                               : !options.PlotPath.empty()  ? "--plot"
                                                            : nullptr;
        if (outcomes && !tables::HaveOutcomes(tables))
            throw tables::EMergeError(
                std::string(outcomes) +
                ": the tables keep only some steps (--every or --final), so the runs' outcomes "
                "come from the shards' summaries: give each shard's --summary file with the "
                "tables");
        if (!options.PlotPath.empty())
            if (const std::optional<std::string> why = plot::WhyNoPlot(e))
                throw tables::EMergeError("--plot: " + *why);
        outputs.emplace(options, e, std::nullopt);
        // Every row is checked before the first byte goes where it cannot be taken back.
        CatchInterrupts();
        if (outputs->Files().AnyStreams())
            tables::ReplayTables(tables, nullptr, &InterruptAsked);
    } catch (const std::runtime_error& error) {
        // A merge fault or an output that cannot be written: nothing was created.
        return GiveUp(nullptr, error, ExitBadOptions);
    }
    std::optional<TQtApplication> qt;
    if (!options.PlotPath.empty())
        qt.emplace();
    const std::uint64_t total = tables.front().Experiment.Pairs();
    std::uint64_t done = 0;
    try {
        if (!InterruptAsked.load()) {
            outputs->Files().Open({});
            outputs->Begin();
            done = tables::ReplayTables(tables, &*outputs, &InterruptAsked);
        }
        return Conclude(*outputs, done, total);
    } catch (const tables::EMergeError& error) {
        return GiveUp(&*outputs, error, ExitBadOptions);
    } catch (const std::exception& error) {
        return GiveUp(&*outputs, error, ExitFailed);
    }
}

} // namespace

int BatchMain(int argc, const char* const* argv)
{
    if (argc > 1 && std::string_view(argv[1]) == "merge")
        return MergeMain(argc - 1, argv + 1);
    return PlayMain(argc, argv);
}

} // namespace zirpax::batch
