#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zirpax::python {

// An experiment given as zirpax-batch's arguments, played as the tool plays it, into the
// output files the arguments name: the tool's own reading of the options, its outputs
// and its workers, so the files hold the tool's bytes. The work runs on a thread of its
// own, so that the caller can wait in short slices, show progress and take Ctrl+C in
// between, rather than block in one call. This is the only place that knows the batch
// tool's library.
class TExperimentPlay
{
public:
    // Reads the options and creates the outputs' temporaries, then starts the work.
    // Throws EPlayOptionFault for options the tool refuses (its message) or outputs it
    // cannot create; nothing is written then.
    explicit TExperimentPlay(const std::vector<std::string>& arguments);
    // Stops the work if still under way; outputs not yet committed are removed.
    ~TExperimentPlay();
    TExperimentPlay(const TExperimentPlay&) = delete;
    TExperimentPlay& operator=(const TExperimentPlay&) = delete;

    // Waits at most `seconds` for the work to end; whether it has.
    bool Wait(double seconds);
    std::uint64_t RunsDone() const { return Done.load(std::memory_order_relaxed); }
    // The runs of every (configuration, run) pair; with a precision, the most it may play.
    std::uint64_t RunsTotal() const { return Total; }
    // Ends the work between two steps and removes every output; returns once it has.
    void Stop();
    // Waits for the end, then renames the outputs into place, or rethrows the work's
    // fault with every output removed.
    void Finish();

private:
    struct TState;
    void Join();

    std::unique_ptr<TState> State;
    std::atomic<bool> StopFlag{false};
    std::atomic<std::uint64_t> Done{0};
    std::uint64_t Total = 0;
    std::mutex Lock;
    std::condition_variable Ended;
    bool HasEnded = false;
    std::exception_ptr Fault;
    std::thread Worker;
};

// Options or outputs the batch tool refuses, with its message.
class EPlayOptionFault : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

} // namespace zirpax::python
