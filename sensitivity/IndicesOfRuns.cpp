#include "IndicesOfRuns.h"

#include <cmath>
#include <stdexcept>

namespace zirpax::sensitivity {

namespace {

// Resamples of the bootstrap; its stream comes from the seed.
constexpr std::size_t Resamples = 1000;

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

std::vector<TSensitivityRow> TIndicesOfRuns::Indices(const std::atomic<bool>* stop) const
{
    if (Completed != Points)
        throw std::logic_error("sensitivity indices of a design whose runs are not all in");
    std::vector<TSensitivityRow> rows;
    for (std::size_t o = 0; o < Outputs.size() && !(stop && stop->load(std::memory_order_relaxed));
         ++o) {
        const TSaltelliOutputs outputs(Means[o], Factors.size());
        const std::vector<TFactorIndices> indices = SobolIndices(outputs, {Resamples, Seed, 0.95});
        TSensitivityRow row;
        row.Output = Outputs[o].Name;
        row.Step = Outputs[o].Step;
        row.NoiseShare = Runs >= 2 ? NoiseShare(Replications[o], Runs) : std::nan("");
        for (std::size_t f = 0; f < Factors.size(); ++f) {
            row.Factor = Factors[f].Name;
            row.Indices = indices[f];
            rows.push_back(row);
        }
    }
    return rows;
}

} // namespace zirpax::sensitivity
