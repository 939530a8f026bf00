#include "IndicesOfRuns.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace zirpax::sensitivity {

namespace {

// Resamples of the bootstrap; its stream comes from the seed.
constexpr std::size_t Resamples = 1000;
// Outputs a thread takes at a time, bootstrapped together.
constexpr std::size_t OutputsTogether = 8;

} // namespace

TIndicesOfRuns::TIndicesOfRuns(std::vector<TOutputName> outputs, std::vector<TFactor> factors,
                               std::uint64_t points, std::uint64_t runs, std::uint64_t seed)
    : Outputs(std::move(outputs)), Factors(std::move(factors)), Points(points), Runs(runs),
      Seed(seed)
{
    Means.assign(Outputs.size(), std::vector<double>(Points, 0.0));
    Replications.assign(Outputs.size(), std::vector<TReplications>(Points, {0.0, 0.0}));
}

void TIndicesOfRuns::Add(std::uint64_t point, std::uint64_t run, std::span<const double> values)
{
    TPending& pending = Pending[point];
    if (pending.Values.empty())
        pending.Values.assign(Outputs.size() * Runs, 0.0);
    for (std::size_t o = 0; o < Outputs.size(); ++o)
        pending.Values[o * Runs + run] = values[o];
    if (++pending.Added == Runs) {
        Complete(point, pending.Values);
        Pending.erase(point);
    }
}

void TIndicesOfRuns::Complete(std::uint64_t point, const std::vector<double>& values)
{
    for (std::size_t o = 0; o < Outputs.size(); ++o) {
        const std::span<const double> v(values.data() + o * Runs, Runs);
        double sum = 0;
        for (const double value : v)
            sum += value;
        Means[o][point] = sum / static_cast<double>(Runs);
        Replications[o][point] = sensitivity::Replications(v);
    }
    ++Completed;
}

std::uint64_t TIndicesOfRuns::KeptBytes(std::uint64_t points, std::size_t outputs)
{
    return (sizeof(double) + sizeof(TReplications)) * points * outputs;
}

std::vector<TSensitivityRow> TIndicesOfRuns::Indices(const std::atomic<bool>* stop,
                                                     unsigned threads) const
{
    if (Completed != Points)
        throw std::logic_error("sensitivity indices of a design whose runs are not all in");
    // Each output's bootstrap starts its stream afresh from the seed, so the outputs can
    // be taken in any order on any thread, alone or several together: the rows are the
    // same bytes for any count. A thread takes a block of outputs at a time, which share
    // the bootstrap's draws.
    std::vector<std::optional<std::vector<TFactorIndices>>> indices(Outputs.size());
    std::vector<double> noise(Outputs.size());
    const std::size_t blocks = (Outputs.size() + OutputsTogether - 1) / OutputsTogether;
    std::atomic<std::size_t> next = 0;
    std::mutex failed;
    std::exception_ptr failure;
    const auto work = [&] {
        try {
            for (std::size_t block = next++; block < blocks; block = next++) {
                if (stop && stop->load(std::memory_order_relaxed))
                    return;
                const std::size_t first = block * OutputsTogether;
                const std::size_t end = std::min(first + OutputsTogether, Outputs.size());
                std::vector<TSaltelliOutputs> outputs;
                for (std::size_t o = first; o < end; ++o)
                    outputs.emplace_back(Means[o], Factors.size());
                std::vector<std::vector<TFactorIndices>> done =
                    SobolIndices(outputs, {Resamples, Seed, 0.95});
                for (std::size_t o = first; o < end; ++o) {
                    indices[o] = std::move(done[o - first]);
                    noise[o] = Runs >= 2 ? NoiseShare(Replications[o], Runs) : std::nan("");
                }
            }
        } catch (...) {
            const std::lock_guard lock(failed);
            failure = std::current_exception();
            next = blocks;
        }
    };
    const auto workers =
        static_cast<unsigned>(std::min<std::size_t>(std::max(threads, 1u), blocks));
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < workers; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    if (failure)
        std::rethrow_exception(failure);

    // The rows so far when a stop came: the outputs done in their order, up to the
    // first one not done.
    std::vector<TSensitivityRow> rows;
    for (std::size_t o = 0; o < Outputs.size() && indices[o]; ++o) {
        TSensitivityRow row;
        row.Output = Outputs[o].Name;
        row.Step = Outputs[o].Step;
        row.NoiseShare = noise[o];
        for (std::size_t f = 0; f < Factors.size(); ++f) {
            row.Factor = Factors[f].Name;
            row.Indices = (*indices[o])[f];
            rows.push_back(row);
        }
    }
    return rows;
}

} // namespace zirpax::sensitivity
