#include "Runner.h"

#include "sensitivity/Precision.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace zirpax::experiment {

namespace {

// Results that wait for an earlier run sit in a ring of this many slots per worker:
// enough that a worker rarely waits for a slow neighbour, few enough that memory stays
// flat. Long runs get fewer: all slots together hold at most ResultBudget bytes (one
// slot always, the run next in order).
constexpr std::uint64_t SlotsPerWorker = 4;
constexpr std::uint64_t ResultBudget = std::uint64_t{16} << 20;

std::uint64_t SlotCount(const TRunPlan& plan, unsigned workers)
{
    // The counts of every step, their rows of the table when the workers format it, and
    // those rows compressed (a fifth of them or less) when the workers pack them, or
    // keep them for --resume.
    const std::uint64_t perStep = sizeof(TStepCounts) + (plan.FormatRows ? 48 : 0) +
                                  (plan.PackRows ? 10 : 0) + (plan.KeepRun ? 10 : 0);
    const std::uint64_t perRun = perStep * static_cast<std::uint64_t>(plan.Experiment.Steps);
    return std::clamp<std::uint64_t>(ResultBudget / std::max<std::uint64_t>(perRun, 1), 1,
                                     SlotsPerWorker * workers);
}

bool StopAsked(const TRunPlan& plan)
{
    return plan.Stop && plan.Stop->load(std::memory_order_relaxed);
}

class TReorderWindow
{
public:
    TReorderWindow(std::uint64_t first, std::uint64_t count, std::uint64_t slots)
        : First(first), Count(count), Slots(static_cast<std::size_t>(slots))
    {
    }

    // The next run for a worker, or nothing when all are handed out or work stopped.
    std::optional<std::uint64_t> Take()
    {
        std::unique_lock lock(Mutex);
        if (Stopped || Issued == Count)
            return std::nullopt;
        return First + Issued++;
    }

    // Waits until run `run` has a free slot, so a fast worker cannot run far ahead of
    // the writer; false when work stopped meanwhile.
    bool WaitForRoom(std::uint64_t run)
    {
        std::unique_lock lock(Mutex);
        RoomFreed.wait(lock, [&] { return Stopped || run - First < Handed + Slots.size(); });
        return !Stopped;
    }

    void Put(TRunResult&& result)
    {
        std::unique_lock lock(Mutex);
        Slots[SlotOf(result.Pair)] = std::move(result);
        ResultReady.notify_one();
    }

    // The result of the next run in order, waiting at most `patience` for it; nothing
    // when work stopped or the time ran out.
    std::optional<TRunResult> Next(std::chrono::milliseconds patience, bool& timedOut)
    {
        std::unique_lock lock(Mutex);
        const std::uint64_t run = First + Handed;
        auto& slot = Slots[SlotOf(run)];
        timedOut = !ResultReady.wait_for(lock, patience, [&] { return Stopped || slot; });
        if (Stopped || timedOut)
            return std::nullopt;
        std::optional<TRunResult> result = std::move(slot);
        slot.reset();
        ++Handed;
        RoomFreed.notify_all();
        return result;
    }

    // A result the writer is done with, its buffers kept for a later run: so that no
    // run allocates its steps, rows and records anew, and the allocator hands no memory
    // back to the system between runs (the page faults that follow, and the flushes of
    // every worker's address translations, would cost all the workers).
    void GiveBack(TRunResult&& result)
    {
        std::unique_lock lock(Mutex);
        if (Spare.size() < Slots.size())
            Spare.push_back(std::move(result));
    }

    // A result to fill: one given back, emptied, or a new one.
    TRunResult Reused()
    {
        std::unique_lock lock(Mutex);
        if (Spare.empty())
            return {};
        TRunResult result = std::move(Spare.back());
        Spare.pop_back();
        lock.unlock();
        result.Steps.clear();
        result.Rows.clear();
        result.Member.clear();
        result.Kept.clear();
        result.Outcome.reset();
        return result;
    }

    void Stop(std::exception_ptr error = nullptr)
    {
        std::unique_lock lock(Mutex);
        if (error && !Error)
            Error = error;
        Stopped = true;
        RoomFreed.notify_all();
        ResultReady.notify_all();
    }

    std::exception_ptr Failure()
    {
        std::unique_lock lock(Mutex);
        return Error;
    }

private:
    std::size_t SlotOf(std::uint64_t run) const
    {
        return static_cast<std::size_t>((run - First) % Slots.size());
    }

    std::mutex Mutex;
    std::condition_variable RoomFreed;
    std::condition_variable ResultReady;
    const std::uint64_t First;
    const std::uint64_t Count;
    std::uint64_t Issued = 0;
    std::uint64_t Handed = 0;
    bool Stopped = false;
    std::exception_ptr Error;
    std::vector<std::optional<TRunResult>> Slots;
    std::vector<TRunResult> Spare;
};

void Work(const TRunPlan& plan, TReorderWindow& window)
{
    try {
        // About 90 KB each: one per worker for all its runs, never one per run.
        auto simulation = std::make_unique<TSimulation>();
        while (const std::optional<std::uint64_t> run = window.Take()) {
            if (!window.WaitForRoom(*run))
                return;
            TRunResult result = window.Reused();
            result.Pair = *run;
            result.Configuration = *run / plan.Experiment.Runs;
            result.Run = *run % plan.Experiment.Runs;
            const TConfiguration c = plan.Experiment.Configuration(result.Configuration);
            if (!PlayRun(*simulation, c, plan.Experiment.Seed, result.Run, result.Steps, plan.Stop))
                return;
            result.Outcome = OutcomeOf(result.Steps, c.StopWhen);
            if (plan.FormatRows)
                plan.FormatRows(result.Rows, plan.Experiment, c, result);
            if (plan.PackRows && !result.Rows.empty())
                plan.PackRows(result.Rows, result.Member);
            if (plan.KeepRun)
                plan.KeepRun(result, result.Kept);
            window.Put(std::move(result));
        }
    } catch (...) {
        window.Stop(std::current_exception());
    }
}

} // namespace

std::uint64_t RunExperiment(const TRunPlan& plan, TRunConsumer& consumer,
                            const TProgressHook& progress)
{
    const std::uint64_t count = plan.End > plan.Begin ? plan.End - plan.Begin : 0;
    if (count == 0)
        return 0;
    const auto workers =
        static_cast<unsigned>(std::min<std::uint64_t>(std::max(plan.Threads, 1u), count));
    TReorderWindow window(plan.Begin, count, SlotCount(plan, workers));

    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (unsigned t = 0; t < workers; ++t)
        threads.emplace_back(Work, std::cref(plan), std::ref(window));

    std::exception_ptr failure;
    std::uint64_t done = 0;
    try {
        while (done < count && !StopAsked(plan)) {
            bool timedOut = false;
            std::optional<TRunResult> result = window.Next(std::chrono::milliseconds(50), timedOut);
            if (!result && !timedOut)
                break; // a worker failed
            if (result) {
                consumer.Consume(*result);
                window.GiveBack(std::move(*result));
                ++done;
            }
            if (progress)
                progress(done);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    window.Stop();
    for (std::thread& t : threads)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
    if (std::exception_ptr workerFailure = window.Failure())
        std::rethrow_exception(workerFailure);
    return done;
}

namespace {

// Watches the runs handed on for the outcome a precision is set on.
class TPrecisionConsumer final : public TRunConsumer
{
public:
    TPrecisionConsumer(TRunConsumer& next, const TExperiment& e) : Next(next), Experiment(e) {}

    void Consume(const TRunResult& result) override
    {
        Moments.Add(
            OutcomeNumbers(*result.Outcome, Experiment.Steps)[Experiment.Precision->Outcome]);
        Next.Consume(result);
    }

    sensitivity::TRunningMoments Moments;

private:
    TRunConsumer& Next;
    const TExperiment& Experiment;
};

} // namespace

std::uint64_t RunToPrecision(TRunPlan plan, TRunConsumer& consumer, const TProgressHook& progress)
{
    const TExperiment& e = plan.Experiment;
    const sensitivity::TPrecisionRule rule{static_cast<double>(e.Precision->Percent) / 100,
                                           PrecisionBlock, e.Runs};
    std::uint64_t handed = 0;
    for (std::uint64_t c = 0; c < e.Configurations() && !StopAsked(plan); ++c) {
        TPrecisionConsumer watch(consumer, e);
        for (std::uint64_t block = sensitivity::NextBlock(rule, watch.Moments);
             block > 0 && !StopAsked(plan); block = sensitivity::NextBlock(rule, watch.Moments)) {
            plan.Begin = c * e.Runs + watch.Moments.Count();
            plan.End = plan.Begin + block;
            const std::uint64_t before = handed;
            handed += RunExperiment(plan, watch, [&](std::uint64_t runs) {
                if (progress)
                    progress(before + runs);
            });
        }
        if (!StopAsked(plan))
            consumer.Reached(watch.Moments);
    }
    return handed;
}

} // namespace zirpax::experiment
