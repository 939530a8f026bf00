#pragma once

#include "Experiment.h"
#include "Sweep.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zirpax::batch {

// One finished run, handed on in the experiment's order of pairs.
struct TRunResult
{
    std::uint64_t Pair = 0;          // configuration * runs + run
    std::uint64_t Configuration = 0; // its index in the sweep
    std::uint64_t Run = 0;
    std::vector<TStepCounts> Steps;
    std::string Csv; // its rows of the per-step table, when asked for
};

// Receives the results of an experiment one run after another, in pair order, on the
// thread that called RunExperiment. May throw to stop the experiment (a failed write).
class TRunConsumer
{
public:
    virtual ~TRunConsumer() = default;
    virtual void Consume(const TRunResult& result) = 0;
};

struct TRunPlan
{
    TSweep Sweep;
    std::uint64_t Begin = 0; // the pairs [Begin, End) of the sweep
    std::uint64_t End = 0;
    unsigned Threads = 1;
    bool FormatCsv = false; // let the workers format the rows, so the writer only copies
    const std::atomic<bool>* Stop = nullptr; // set from outside (an interrupt) to give up
};

// Called now and then on the consuming thread with the number of runs handed on.
using TProgressHook = std::function<void(std::uint64_t done)>;

// Plays the pairs Begin..End-1 of the sweep on `Threads` workers, each with its own
// simulation, and hands every result to `consumer` in pair order. Finished runs wait for
// an earlier one in a few slots per worker, no more than fit in a fixed memory budget,
// so memory grows neither with the number of runs nor with threads times steps. An
// exception from the consumer or a worker stops every worker and is rethrown; `Stop`
// ends the work early. Returns how many runs were handed on.
std::uint64_t RunExperiment(const TRunPlan& plan, TRunConsumer& consumer,
                            const TProgressHook& progress = {});

} // namespace zirpax::batch
