/*
 * Plays a batch experiment on a worker thread while the caller polls, waits, stops or finishes.
 * The constructor does everything that can be refused (options, seed, outputs) on the caller's
 * thread and starts the worker last. The worker reports through the atomic Done and, under Lock,
 * through Fault and HasEnded. Finish commits the outputs and Stop discards them; both join the
 * worker first, so files are never renamed or removed while it still writes.
 */
#include "ExperimentPlay.h"

#include "batch/Options.h"
#include "batch/Outputs.h"
#include "experiment/Runner.h"
#include "runtime/Random.h"

#include <chrono>
#include <optional>

namespace zirpax::python {

struct TExperimentPlay::TState
{
    batch::TBatchOptions Options;
    std::optional<batch::TOutputs> Outputs;
    std::optional<experiment::TRunPlan> Plan; // of Options' experiment, once settled
};

TExperimentPlay::TExperimentPlay(const std::vector<std::string>& arguments)
    : State(std::make_unique<TState>())
{
    // The parser expects the program's name in front, as main's argv has it. The pointers lead
    // into `arguments`, which outlives the parsing.
    std::vector<const char*> argv{"zirpax-batch"};
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    batch::TBatchOptions& options = State->Options;
    try {
        batch::TOptionsOrHelp<batch::TBatchOptions> line = batch::ParseCommandLine(
            static_cast<int>(argv.size()), argv.data(), std::thread::hardware_concurrency());
        if (!line.Options)
            throw EPlayOptionFault("the arguments ask for the help or the version, not a run");
        options = std::move(*line.Options);
    } catch (const batch::EOptionError& fault) {
        throw EPlayOptionFault(fault.what());
    }
    // What only a terminal's command does: the module shows no plot, movie or plan and
    // keeps its results in memory, not for --resume.
    if (options.Resume || options.DryRun || !options.MoviePath.empty() ||
        !options.PlotPath.empty() || !options.SensitivityPlotPath.empty())
        throw EPlayOptionFault("--resume, --dry-run, --movie and the plots are the command "
                               "line's; the module returns its results as tables");
    try {
        // The seed first, as a design's points are made from it.
        batch::SettleExperiment(options,
                                options.SeedGiven ? options.Experiment.Seed : SeedFromClock());
    } catch (const std::runtime_error& fault) {
        throw EPlayOptionFault(fault.what());
    }
    experiment::TExperiment& e = options.Experiment;
    if (options.WantsSensitivity())
        if (const std::optional<std::string> why = batch::WhyNoSensitivity(e))
            throw EPlayOptionFault(*why);
    try {
        State->Outputs.emplace(options, e, options.Shard);
        State->Outputs->Files().Open({});
    } catch (...) {
        // Whatever was created goes again, whichever fault it was.
        if (State->Outputs)
            State->Outputs->Files().DiscardAll();
        // Rethrown to sort the faults: an output error becomes an option fault with its message,
        // anything else leaves unchanged.
        try {
            throw;
        } catch (const tables::EOutputError& fault) {
            throw EPlayOptionFault(fault.what());
        }
    }

    experiment::TRunPlan& plan = State->Plan.emplace(e);
    const experiment::TShard shard = options.Shard.value_or(experiment::TShard{});
    // A shard plays only its slice of the pairs, so Total counts that slice, not the whole
    // experiment. It is set before the worker starts and never changes, so it needs no lock.
    plan.Begin = shard.Begin(e.Pairs());
    plan.End = shard.End(e.Pairs());
    plan.Threads = options.Threads;
    plan.FormatRows = State->Outputs->RowFormat();
    plan.Stop = &StopFlag;
    Total = plan.End - plan.Begin;

    // An exception leaving a thread's function would end the process, so every fault is caught and
    // kept for Finish to rethrow.
    Worker = std::thread([this] {
        try {
            batch::TOutputs& outputs = *State->Outputs;
            outputs.Begin();
            const auto progress = [this](std::uint64_t runs) {
                Done.store(runs, std::memory_order_relaxed);
            };
            const std::uint64_t runs =
                State->Plan->Experiment.Precision
                    ? experiment::RunToPrecision(*State->Plan, outputs, progress)
                    : experiment::RunExperiment(*State->Plan, outputs, progress);
            Done.store(runs, std::memory_order_relaxed);
            // A stopped run skips the closing work, as its outputs are discarded anyway.
            if (!StopFlag.load())
                outputs.End(&StopFlag);
        } catch (...) {
            const std::lock_guard<std::mutex> held(Lock);
            Fault = std::current_exception();
        }
        // Set under Lock, after success and fault alike, so that a waiter cannot miss the end
        // between its test and its sleep.
        const std::lock_guard<std::mutex> held(Lock);
        HasEnded = true;
        Ended.notify_all();
    });
}

TExperimentPlay::~TExperimentPlay()
{
    Stop();
}

bool TExperimentPlay::Wait(double seconds)
{
    // The predicate covers spurious wake-ups and an end that came before the call; with 0 seconds
    // this is a mere poll.
    std::unique_lock<std::mutex> held(Lock);
    return Ended.wait_for(held, std::chrono::duration<double>(seconds),
                          [this] { return HasEnded; });
}

void TExperimentPlay::Join()
{
    // Joining twice would throw, and Finish is followed by the destructor's Stop.
    if (Worker.joinable())
        Worker.join();
}

void TExperimentPlay::Stop()
{
    // Flag, join, discard, in this order. After a successful Finish there are no Outputs left, so
    // the destructor removes nothing.
    StopFlag.store(true);
    Join();
    if (State->Outputs)
        State->Outputs->Files().DiscardAll();
}

void TExperimentPlay::Finish()
{
    Join();
    if (!State->Outputs)
        throw std::logic_error("the experiment was stopped");
    // Fault is read without Lock, as the join orders it after the worker's writes. A fault takes
    // precedence over a stop.
    if (Fault || StopFlag.load()) {
        State->Outputs->Files().DiscardAll();
        State->Outputs.reset();
        if (Fault)
            std::rethrow_exception(Fault);
        throw std::logic_error("the experiment was stopped");
    }
    // Should Commit throw, Outputs stays set and the destructor's Stop discards them.
    State->Outputs->Files().Commit();
    State->Outputs.reset();
}

} // namespace zirpax::python
