#include "Sensitivity.h"

#include "runtime/FixedText.h"
#include "sensitivity/NoiseShare.h"
#include "sensitivity/SobolIndices.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace zirpax::tables {

namespace {

constexpr std::size_t Outcomes = experiment::OutcomeColumns.size();
// Resamples of the bootstrap; its stream comes from the experiment's seed.
constexpr std::size_t Resamples = 1000;

std::string Number(double value)
{
    if (std::isnan(value))
        return "";
    return FixedText(value, 4);
}

// The cadence's steps K, 2K, ... and the last; with --final the last alone.
std::vector<int> MeasuredStepsOf(const experiment::TExperiment& e)
{
    std::vector<int> measured;
    if (!e.Measure.Final)
        for (int step = e.Measure.Every; step < e.Steps; step += e.Measure.Every)
            measured.push_back(step);
    measured.push_back(e.Steps);
    return measured;
}

} // namespace

TSensitivity::TSensitivity(const experiment::TExperiment& e)
    : Experiment(e), Measured(MeasuredStepsOf(e))
{
    Outputs = Outcomes + 2 * Measured.size();
    Means.assign(Outputs, std::vector<double>(e.Configurations(), 0.0));
    Replications.assign(Outputs,
                        std::vector<sensitivity::TReplications>(e.Configurations(), {0.0, 0.0}));
}

void TSensitivity::Add(std::uint64_t configuration, std::uint64_t run,
                       const experiment::TRunOutcome& outcome,
                       std::span<const experiment::TStepCounts> steps)
{
    const std::uint64_t runs = Experiment.Runs;
    TPending& pending = Pending[configuration];
    if (pending.Values.empty())
        pending.Values.assign(Outputs * runs, 0.0);
    std::vector<double>& v = pending.Values;
    const auto numbers = experiment::OutcomeNumbers(outcome, Experiment.Steps);
    for (std::size_t o = 0; o < Outcomes; ++o)
        v[o * runs + run] = numbers[o];
    const int ordinary = OrdinaryCount(Experiment.Configuration(configuration).Start.PersonCount);
    // All steps, or the kept ones: step s is at index s - 1, or at the index of the
    // cadence's s; beyond the last step played, the last counts.
    const bool all = steps.size() == outcome.LastStep;
    const std::size_t last = steps.size() - 1;
    for (std::size_t m = 0; m < Measured.size(); ++m) {
        const auto step = static_cast<std::uint32_t>(Measured[m]);
        const std::size_t index = step >= outcome.LastStep ? last : all ? step - 1 : m;
        const experiment::TStepCounts& counts = steps[index];
        v[(Outcomes + 2 * m) * runs + run] = ordinary ? double(counts.Carriers) / ordinary : 0.0;
        v[(Outcomes + 2 * m + 1) * runs + run] = ordinary ? double(counts.Deniers) / ordinary : 0.0;
    }
    if (++pending.Added == runs) {
        Complete(configuration, v);
        Pending.erase(configuration);
    }
}

void TSensitivity::Complete(std::uint64_t point, const std::vector<double>& values)
{
    const std::uint64_t runs = Experiment.Runs;
    for (std::size_t o = 0; o < Outputs; ++o) {
        const std::span<const double> v(values.data() + o * runs, runs);
        double sum = 0;
        for (const double value : v)
            sum += value;
        Means[o][point] = sum / static_cast<double>(runs);
        Replications[o][point] = sensitivity::Replications(v);
    }
    ++Completed;
}

std::uint64_t TSensitivity::KeptBytes(const experiment::TExperiment& e)
{
    const std::uint64_t outputs = Outcomes + 2 * MeasuredStepsOf(e).size();
    return (sizeof(double) + sizeof(sensitivity::TReplications)) * e.Configurations() * outputs;
}

std::vector<TSensitivityRow> TSensitivity::Indices(const std::atomic<bool>* stop) const
{
    if (Completed != Experiment.Configurations())
        throw std::logic_error("sensitivity indices of a design whose runs are not all in");
    const std::vector<sensitivity::TFactor> factors = Experiment.Factors();
    const std::uint64_t runs = Experiment.Runs;
    std::vector<TSensitivityRow> rows;
    for (std::size_t o = 0; o < Outputs && !(stop && stop->load(std::memory_order_relaxed)); ++o) {
        const sensitivity::TSaltelliOutputs outputs(Means[o], factors.size());
        const std::vector<sensitivity::TFactorIndices> indices =
            sensitivity::SobolIndices(outputs, {Resamples, Experiment.Seed, 0.95});
        TSensitivityRow row;
        if (o < Outcomes) {
            row.Output = experiment::OutcomeColumns[o];
        } else {
            row.Output = (o - Outcomes) % 2 == 0 ? "carriers_share" : "deniers_share";
            row.Step = Measured[(o - Outcomes) / 2];
        }
        row.NoiseShare = runs >= 2 ? sensitivity::NoiseShare(Replications[o], runs) : std::nan("");
        for (std::size_t f = 0; f < factors.size(); ++f) {
            row.Factor = factors[f].Name;
            row.Indices = indices[f];
            rows.push_back(row);
        }
    }
    return rows;
}

std::string TSensitivity::Rows(std::span<const TSensitivityRow> rows)
{
    std::string text(SensitivityHeader);
    for (const TSensitivityRow& row : rows) {
        const sensitivity::TFactorIndices& i = row.Indices;
        text += row.Output + "," + (row.Step ? std::to_string(*row.Step) : std::string()) + "," +
                row.Factor + "," + Number(i.First.Value) + "," + Number(i.First.Interval.Low) +
                "," + Number(i.First.Interval.High) + "," + Number(i.Total.Value) + "," +
                Number(i.Total.Interval.Low) + "," + Number(i.Total.Interval.High) + "," +
                Number(row.NoiseShare) + "\n";
    }
    return text;
}

} // namespace zirpax::tables
