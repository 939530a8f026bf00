#pragma once

#include "Experiment.h"
#include "Run.h"
#include "Statistics.h"
#include "sensitivity/Precision.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zirpax::experiment {

// One finished run, handed on in the experiment's order of pairs.
struct TRunResult
{
    std::uint64_t Pair = 0;          // configuration * runs + run
    std::uint64_t Configuration = 0; // its index in the experiment
    std::uint64_t Run = 0;
    std::vector<TStepCounts> Steps;
    std::string Rows; // its rows of the per-step table, when the plan formats them
    // Those rows compressed as one whole gzip member, when the plan packs them.
    std::string Member;
    // Its record kept for --resume, compressed as one whole gzip member, when the plan
    // keeps runs.
    std::string Kept;
    // Its outcome, worked out once: by the worker that played it, or from the shards'
    // summaries when Steps are not every step it played (merge of thinned tables); none
    // when the steps are all there and no one worked it out yet.
    std::optional<TRunOutcome> Outcome;
};

// Receives the results of an experiment one run after another, in pair order, on the
// thread that called RunExperiment. May throw to stop the experiment (a failed write).
class TRunConsumer
{
public:
    virtual ~TRunConsumer() = default;
    virtual void Consume(const TRunResult& result) = 0;
    // With a precision: the running moments of its outcome once a configuration's last
    // run is handed on, before the next configuration's first.
    virtual void Reached(const sensitivity::TRunningMoments&) {}
};

// Appends `rows` compressed, as one piece the writer only appends.
using TRowPack = std::function<void(std::string_view rows, std::string& packed)>;

// Appends a finished run's record for --resume, compressed, to `kept`; called on the
// worker that played it, once its rows are formatted.
using TRunKeep = std::function<void(const TRunResult& result, std::string& kept)>;

// Appends a finished run's rows of the per-step table to `rows`.
using TRowFormat = std::function<void(std::string& rows, const TExperiment& e,
                                      const TConfiguration& c, const TRunResult& result)>;

struct TRunPlan
{
    explicit TRunPlan(const TExperiment& e) : Experiment(e) {}

    // The one experiment the command read, outliving the plan: every worker reads its
    // configurations from it, none keeps a copy.
    const TExperiment& Experiment;
    std::uint64_t Begin = 0; // the pairs [Begin, End) of the experiment
    std::uint64_t End = 0;
    unsigned Threads = 1;
    // Given, the workers format the rows, so the writer only copies them.
    TRowFormat FormatRows;
    // Given too, the workers compress each run's rows as well (a .gz table): one piece
    // per run whatever the threads, so the bytes do not depend on them.
    TRowPack PackRows;
    // Given, the workers make each run's kept record too, so the writer only appends it.
    TRunKeep KeepRun;
    const std::atomic<bool>* Stop = nullptr; // set from outside (an interrupt) to give up
};

// Called now and then on the consuming thread with the number of runs handed on.
using TProgressHook = std::function<void(std::uint64_t done)>;

// Plays the pairs Begin..End-1 of the experiment on `Threads` workers, each with its own
// simulation, and hands every result to `consumer` in pair order. Finished runs wait for
// an earlier one in a few slots per worker, no more than fit in a fixed memory budget,
// so memory grows neither with the number of runs nor with threads times steps. An
// exception from the consumer or a worker stops every worker and is rethrown; `Stop`
// ends the work early. Returns how many runs were handed on.
std::uint64_t RunExperiment(const TRunPlan& plan, TRunConsumer& consumer,
                            const TProgressHook& progress = {});

// Plays each configuration of an experiment with a precision (--runs auto) in blocks
// until the 95 % interval of its outcome's mean is within the target or the most runs
// are played. Block after block in the configuration's run order, so the values, and
// with them the number of runs, do not depend on the threads. `plan`'s pairs are
// ignored: whole configurations are played. Returns the runs handed on.
std::uint64_t RunToPrecision(TRunPlan plan, TRunConsumer& consumer,
                             const TProgressHook& progress = {});

} // namespace zirpax::experiment
