#include "BatchProgram.h"

#include "Interrupts.h"
#include "Options.h"
#include "Outputs.h"
#include "Progress.h"
#include "experiment/ExperimentText.h"
#include "experiment/Run.h"
#include "experiment/Runner.h"
#include "runtime/Quoted.h"
#include "runtime/Random.h"
#include "tables/KeptRuns.h"
#include "tables/Merge.h"
#include "tables/Table.h"
#include "view/RunMovie.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QGuiApplication>

namespace zirpax::batch {

namespace {

constexpr const char* Name = "zirpax-batch";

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
    // A message is one line of plain text, whatever the user typed or a file held.
    std::fprintf(stderr, "%s: %s\n", Name, Escaped(message).c_str());
}

// A fault as the user reads it; std::bad_alloc's own text names no cause.
std::string FaultText(const std::exception& fault)
{
    if (dynamic_cast<const std::bad_alloc*>(&fault))
        return "out of memory: the experiment needs more than this process may use; give a "
               "smaller one, or raise the limit (ulimit -v, the job's memory)";
    return fault.what();
}

// How far a command got, for the message of an interrupt.
struct TProgress
{
    std::uint64_t Done = 0;
    std::uint64_t Total = 0;
    bool Started = false; // the runs (or the merge's tables) were under way
};

// Ends a command on the first of SIGINT, SIGTERM, SIGHUP and SIGPIPE: what it was
// doing, that no file was written, and which streamed output was cut short.
int Interrupted(const TProgress& progress, const TOutputs* outputs, const std::string& hint = {})
{
    const int signal = InterruptSignal();
    const char* what = signal == SIGTERM   ? "terminated"
                       : signal == SIGHUP  ? "hung up"
                       : signal == SIGPIPE ? "stopped by a closed pipe"
                                           : "interrupted";
    std::string message = what;
    if (progress.Started)
        message += " after " + std::to_string(progress.Done) + " of " +
                   std::to_string(progress.Total) + " runs";
    message += "; no file was written";
    const std::vector<std::string> cut =
        outputs ? outputs->Files().Incomplete() : std::vector<std::string>{};
    for (std::size_t i = 0; i < cut.size(); ++i)
        message += (i == 0 ? "; " : i + 1 == cut.size() ? " and " : ", ") + cut[i];
    if (!cut.empty())
        message += cut.size() == 1 ? " is incomplete" : " are incomplete";
    Complain(message + hint);
    return 128 + signal;
}

// Gives up on a command: every output it created is removed, and the fault said; a
// fault that an interrupt caused (a call cut short) is told as the interrupt.
int GiveUp(TOutputs* outputs, const std::exception& fault, int exitCode,
           const TProgress& progress = {}, const std::string& hint = {})
{
    if (outputs)
        outputs->Files().DiscardAll();
    if (InterruptAsked())
        return Interrupted(progress, outputs, hint);
    Complain(FaultText(fault));
    return exitCode;
}

// The end of a command: every output completed and renamed into place, or after an
// interrupt all of them discarded. The renames run with the interrupts held back.
int Conclude(TOutputs& outputs, const TProgress& progress, const std::string& hint = {})
{
    if (!InterruptAsked())
        outputs.End(&InterruptFlag());
    const TInterruptsHeld held;
    if (InterruptAsked()) {
        outputs.Files().DiscardAll();
        return Interrupted(progress, &outputs, hint);
    }
    outputs.Files().Commit();
    return ExitOk;
}

std::string FirstOutput(const TBatchOptions& o);

// The command as --resume must find it again: the experiment (its seed only when given),
// the outputs and the movie; not the threads, which change no byte.
std::string CommandIdentity(const TBatchOptions& o, experiment::TExperiment e)
{
    if (!o.SeedGiven)
        e.Seed = 0;
    std::string identity = experiment::WriteExperimentLine(e, o.Shard);
    if (!o.SeedGiven)
        identity += " (a seed from the clock)";
    for (const std::string& option : o.OutputsTyped)
        identity +=
            " " + option + " " + Escaped(tables::OutputSpelling(o.PathOf(option), FirstOutput(o)));
    if (!o.MoviePath.empty())
        identity += " --movie " + Escaped(tables::OutputSpelling(o.MoviePath, FirstOutput(o))) +
                    " --movie-run " + std::to_string(o.Movie.Run) + " --movie-every " +
                    std::to_string(o.Movie.Every) + " --movie-delay " +
                    std::to_string(o.Movie.DelayMs);
    return identity;
}

// The output next to which the finished runs are kept: the first one typed.
std::string FirstOutput(const TBatchOptions& o)
{
    if (o.OutputsTyped.empty())
        return o.MoviePath;
    return o.PathOf(o.OutputsTyped.front());
}

// Hands every finished run to the outputs and keeps it for --resume.
class TKeepingConsumer final : public experiment::TRunConsumer
{
public:
    TKeepingConsumer(TOutputs& outputs, tables::TKeptRuns* kept, const experiment::TExperiment& e)
        : Outputs(outputs), Kept(kept), Experiment(e)
    {
    }

    void Consume(const experiment::TRunResult& result) override
    {
        Outputs.Consume(result);
        if (!Kept)
            return;
        const experiment::TConfiguration c = Experiment.Configuration(result.Configuration);
        // Rows the workers did not format are for the band plot or the indices: every step.
        Rows.clear();
        if (result.Rows.empty() && (Outputs.WantsRuns() || Outputs.WantsSteps()))
            tables::AppendRows(Rows, Experiment.Seed, c, result.Run, result.Steps);
        std::optional<experiment::TRunOutcome> outcome;
        if (Outputs.WantsOutcomes())
            outcome = experiment::OutcomeOf(result.Steps, c.StopWhen);
        Kept->Add(result, result.Rows.empty() ? Rows : result.Rows, outcome);
    }

private:
    TOutputs& Outputs;
    tables::TKeptRuns* Kept;
    const experiment::TExperiment& Experiment;
    std::string Rows;
};

// Plays the movie's run again, with the draws it had in the experiment, as the window
// would have shown it; the workers had every core meanwhile. Gives up between two steps
// on an interrupt; throws when a write fails.
void RecordMovie(const experiment::TExperiment& e, const TMovieOptions& movie, TOutputFile& file)
{
    const auto s = std::make_unique<TSimulation>();
    std::vector<experiment::TStepCounts> steps;
    view::TRunMovie recording([&file](std::string_view bytes) { file.Write(bytes); }, movie.Every,
                              movie.DelayMs);
    if (experiment::PlayRun(*s, e.Configuration(0), e.Seed, movie.Run, steps, &InterruptFlag(),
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
            errno = 0;
            if (std::fputs(line.Help.c_str(), stdout) >= 0 && std::fflush(stdout) == 0)
                return ExitOk;
            Complain(std::string("cannot write the help to standard output: ") +
                     (errno ? std::strerror(errno) : "write error"));
            return ExitFailed;
        }
        options = *line.Options;
    } catch (const EOptionError& e) {
        Complain(e.what());
        return ExitBadOptions;
    }
    return std::nullopt;
}

// The plan of a dry run on standard output: what a real run with these options would
// play and write, every check passed.
int PrintPlan(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    errno = 0;
    if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0)
        return ExitOk;
    Complain(std::string("cannot write the plan to standard output: ") +
             (errno ? std::strerror(errno) : "write error"));
    return ExitFailed;
}

std::vector<std::string> ExperimentPlan(const experiment::TExperiment& e, bool seedGiven,
                                        const std::optional<experiment::TShard>& shard)
{
    std::vector<std::string> lines;
    if (seedGiven)
        lines.push_back("experiment: " + experiment::WriteExperimentLine(e, shard));
    else
        lines.push_back("experiment: no --seed; a real run takes one from the clock");
    lines.push_back("configurations: " + std::to_string(e.Configurations()));
    for (std::uint64_t c = 0; c < e.Configurations(); ++c)
        lines.push_back("  " + DescribeConfiguration(e.Configuration(c)));
    const experiment::TShard part = shard.value_or(experiment::TShard{});
    const std::uint64_t begin = part.Begin(e.Pairs());
    const std::uint64_t end = part.End(e.Pairs());
    lines.push_back("runs per configuration: " + std::to_string(e.Runs) +
                    ", steps per run: " + std::to_string(e.Steps));
    lines.push_back("pairs (configuration, run): " + std::to_string(e.Pairs()));
    lines.push_back("shard: " + std::to_string(part.Index) + "/" + std::to_string(part.Count) +
                    ", pairs " + std::to_string(begin) + ".." +
                    (end > begin ? std::to_string(end - 1) : std::string("-")) + " (" +
                    std::to_string(end - begin) + " runs)");
    const std::optional<std::string> why = plot::WhyNoPlot(e);
    lines.push_back(why ? "plot: not possible: " + *why : std::string("plot: possible"));
    const std::optional<std::string> noIndices = WhyNoSensitivity(e);
    lines.push_back(noIndices ? "sensitivity: not possible: " + *noIndices
                              : std::string("sensitivity: possible"));
    return lines;
}

// What the command would do with the runs an interrupted run of it kept.
std::string KeptPlan(const tables::TKeptRuns& kept, bool resume, const experiment::TExperiment& e,
                     const std::optional<experiment::TShard>& shard)
{
    const std::string file = Quoted(kept.Path());
    if (!resume) {
        bool found = true;
        try {
            found = kept.KeptSeed().has_value();
        } catch (const tables::EResumeError&) {
            // Another command's or version's: replaced all the same.
        }
        return found ? "kept runs: " + file + " holds the runs of an interrupted command; " +
                           "without --resume they are replaced"
                     : "kept runs: none in " + file;
    }
    const experiment::TShard part = shard.value_or(experiment::TShard{});
    const std::uint64_t begin = part.Begin(e.Pairs());
    const std::uint64_t end = part.End(e.Pairs());
    const std::uint64_t taken = kept.Count(begin, end, e);
    return "resume: " + std::to_string(taken) + " runs kept in " + file + " are taken, " +
           std::to_string(end - begin - taken) + " are played";
}

void AddOutputsToPlan(std::vector<std::string>& lines, const TOutputs& outputs)
{
    for (const auto& file : outputs.Files().All())
        lines.push_back("output " + file->Named() + ": " + file->Plan());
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
    if (!options.SeedGiven && !options.DryRun)
        e.Seed = SeedFromClock();
    e.PlaceDesign(); // for the seed now known

    std::optional<TOutputs> outputs;
    std::optional<tables::TKeptRuns> kept;
    bool seedKept = false;
    std::string resumeHint;
    try {
        outputs.emplace(options, e, options.Shard);
        // A dry run makes the same checks, and reads the kept runs without a change.
        if (outputs->Files().AnyStreams()) {
            if (options.Resume)
                throw tables::EResumeError(
                    "--resume: outputs on standard output, a pipe or a device "
                    "cannot be resumed: their bytes are gone; write them to "
                    "files");
            resumeHint = "; outputs on standard output, a pipe or a device cannot be resumed";
        } else if (!e.Precision) {
            // The workers format the table's rows; other outputs of rows take every step.
            kept.emplace(tables::KeptRunsPath(FirstOutput(options)), CommandIdentity(options, e),
                         outputs->WantsTable() ? std::optional(e.Measure)
                         : outputs->WantsRuns() || outputs->WantsSteps()
                             ? std::optional(experiment::TCadence{})
                             : std::nullopt,
                         outputs->WantsOutcomes(), &InterruptFlag());
            options.DryRun ? kept->Look() : kept->Claim();
            // An interrupted run of this command picked its seed: that one goes on.
            if (const std::optional<std::uint64_t> seed =
                    options.Resume ? kept->KeptSeed() : std::nullopt;
                seed && !options.SeedGiven) {
                e.Seed = *seed;
                e.PlaceDesign();
                outputs.emplace(options, e, options.Shard);
                seedKept = true;
            }
            // Every kept run checked before a file is made.
            if (options.Resume) {
                const experiment::TShard part = options.Shard.value_or(experiment::TShard{});
                kept->Count(part.Begin(e.Pairs()), part.End(e.Pairs()), e);
            }
            resumeHint = "; the same command with --resume goes on from there";
        }
    } catch (const std::runtime_error& error) {
        return GiveUp(nullptr, error, ExitBadOptions);
    }
    if (options.DryRun) {
        std::vector<std::string> lines =
            ExperimentPlan(e, options.SeedGiven || seedKept, options.Shard);
        lines.push_back("threads: " + std::to_string(options.Threads));
        if (kept)
            lines.push_back(KeptPlan(*kept, options.Resume, e, options.Shard));
        AddOutputsToPlan(lines, *outputs);
        if (!options.MoviePath.empty())
            lines.push_back("movie: run " + std::to_string(options.Movie.Run) + ", a frame every " +
                            std::to_string(options.Movie.Every) + " steps, " +
                            std::to_string(options.Movie.DelayMs) + " ms each");
        return InterruptAsked() ? Interrupted({}, nullptr) : PrintPlan(lines);
    }
    std::optional<TQtApplication> qt;
    if (!options.PlotPath.empty() || !options.SensitivityPlotPath.empty())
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
    plan.Stop = &InterruptFlag();
    TProgress done{0, plan.End - plan.Begin, true};

    TProgressBar progress(done.Total, stderr, ::isatty(STDERR_FILENO) == 1);
    try {
        // Only now is anything created: the temporaries, removed again on any failure.
        outputs->Files().Open([&progress] { progress.Clear(); });
    } catch (const EOutputError& error) {
        return GiveUp(&*outputs, error, ExitBadOptions, {0, done.Total, false});
    }
    // Kept runs go to the outputs and the fresh kept file first; they are not played.
    const auto forget = [&kept](bool keep) {
        if (kept)
            keep ? kept->Close() : kept->Remove();
    };
    // Only once the options have all passed, so that a fault stays the one line.
    if (!options.SeedGiven)
        Complain("seed " + std::to_string(e.Seed) + " (repeat with --seed " +
                 std::to_string(e.Seed) + ")");

    try {
        outputs->Begin();
        std::uint64_t replayed = 0;
        if (kept)
            replayed = kept->Start(
                e.Seed, options.Resume, plan.Begin, plan.End,
                [&](const experiment::TRunResult& result) { outputs->Consume(result); }, e);
        plan.Begin += replayed;
        done.Done = replayed;
        TKeepingConsumer consumer(*outputs, kept ? &*kept : nullptr, e);
        if (e.Precision)
            done.Done = experiment::RunToPrecision(plan, consumer, [&](std::uint64_t runs) {
                done.Done = runs;
                progress.Update(done.Done);
            });
        else
            done.Done = replayed + RunExperiment(plan, consumer, [&](std::uint64_t runs) {
                            done.Done = replayed + runs;
                            progress.Update(done.Done);
                        });
        // The last state stays on its own line, unless output follows on the same terminal.
        if (InterruptAsked() || outputs->Files().AnyOnTerminal())
            progress.Clear();
        else
            progress.Finish(done.Done);
        if (!InterruptAsked() && outputs->Movie())
            RecordMovie(e, options.Movie, *outputs->Movie());
        const int exitCode = Conclude(*outputs, done, resumeHint);
        // Removed only once the outputs are in place.
        forget(exitCode != ExitOk);
        return exitCode;
    } catch (const std::exception& error) {
        progress.Clear();
        forget(InterruptAsked());
        return GiveUp(&*outputs, error, ExitFailed, done, resumeHint);
    }
}

int MergeMain(int argc, const char* const* argv)
{
    TMergeOptions options;
    if (const std::optional<int> exitCode =
            ReadCommandLine([&] { return ParseMergeCommandLine(argc, argv); }, options))
        return *exitCode;

    tables::TMergePlan tables;
    std::optional<TOutputs> outputs;
    TProgress done;
    try {
        tables = tables::PlanMerge(options.Tables);
        const experiment::TExperiment& e = tables.Tables.front().Experiment;
        if (e.Precision)
            throw tables::EMergeError("a table of --runs auto is one whole process's and has "
                                      "no shards to merge");
        const std::string outcomes = !options.SummaryPath.empty() ? "--summary"
                                     : !options.PlotPath.empty()  ? "--plot"
                                     : options.WantsSensitivity() ? SensitivityOption(options)
                                                                  : "";
        if (!outcomes.empty() && !tables::HaveOutcomes(tables))
            throw tables::EMergeError(
                outcomes +
                ": the tables keep only some steps (--every or --final), so the runs' outcomes "
                "come from the shards' summaries: give each shard's --summary file with the "
                "tables");
        if (!options.PlotPath.empty())
            if (const std::optional<std::string> why = plot::WhyNoPlot(e))
                throw tables::EMergeError("--plot: " + *why);
        if (options.WantsSensitivity())
            if (const std::optional<std::string> why = WhyNoSensitivity(e))
                throw tables::EMergeError(SensitivityOption(options) + ": " + *why);
        outputs.emplace(options, e, std::nullopt);
        for (const auto& [name, file] : tables.Files)
            outputs->Files().CheckNotInput(file, name);
        done.Total = e.Pairs();
    } catch (const std::runtime_error& error) {
        // A merge fault or an output that cannot be written: nothing was created.
        return GiveUp(nullptr, error, ExitBadOptions);
    }
    if (options.DryRun) {
        // Every row is read and checked, as a real merge does, and nothing is written.
        std::vector<std::string> lines =
            ExperimentPlan(tables.Tables.front().Experiment, true, std::nullopt);
        for (const auto& [name, file] : tables.Files)
            lines.push_back("table: " + Quoted(name));
        AddOutputsToPlan(lines, *outputs);
        try {
            TOutputs check(TOutputPaths{}, tables.Tables.front().Experiment, std::nullopt);
            done.Started = true;
            done.Done = tables::ReplayTables(tables, check, &InterruptFlag());
        } catch (const std::exception& error) {
            return GiveUp(nullptr, error, ExitBadOptions, done);
        }
        return InterruptAsked() ? Interrupted(done, nullptr) : PrintPlan(lines);
    }
    std::optional<TQtApplication> qt;
    if (!options.PlotPath.empty() || !options.SensitivityPlotPath.empty())
        qt.emplace();
    try {
        // An output that streams gets its bytes only once every row has passed.
        outputs->Files().Open({}, true);
        outputs->Begin();
        done.Started = true;
        done.Done = tables::ReplayTables(tables, *outputs, &InterruptFlag());
        return Conclude(*outputs, done);
    } catch (const tables::EMergeError& error) {
        return GiveUp(&*outputs, error, ExitBadOptions, done);
    } catch (const std::exception& error) {
        return GiveUp(&*outputs, error, ExitFailed, done);
    }
}

} // namespace

int BatchMain(int argc, const char* const* argv)
{
    // From the start, so that no blocking call (the open of a FIFO, a read, a write to a
    // full pipe) outlasts a signal.
    CatchInterrupts();
    try {
        if (argc > 1 && std::string_view(argv[1]) == "merge")
            return MergeMain(argc - 1, argv + 1);
        return PlayMain(argc, argv);
    } catch (const std::bad_alloc& fault) {
        // Outside the work's own handlers, as while the outputs are set up: nothing was
        // created yet, and what was is removed as the outputs unwind.
        Complain(FaultText(fault));
        return ExitFailed;
    }
}

} // namespace zirpax::batch
