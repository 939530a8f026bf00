#include "Sensitivity.h"

#include "sensitivity/NoiseShare.h"
#include "sensitivity/SobolIndices.h"

#include <cmath>
#include <cstdio>

namespace zirpax::tables {

namespace {

constexpr std::size_t Outcomes = experiment::OutcomeColumns.size();
// Resamples of the bootstrap; its stream comes from the experiment's seed.
constexpr std::size_t Resamples = 1000;

std::string Number(double value)
{
    if (std::isnan(value))
        return "";
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

} // namespace

TSensitivity::TSensitivity(const experiment::TExperiment& e) : Experiment(e)
{
    if (!e.Measure.Final)
        for (int step = e.Measure.Every; step < e.Steps; step += e.Measure.Every)
            Measured.push_back(step);
    Measured.push_back(e.Steps);
    Outputs = Outcomes + 2 * Measured.size();
    Values.assign(Outputs, std::vector<double>(e.Configurations() * e.Runs, 0.0));
}

void TSensitivity::Add(std::uint64_t configuration, std::uint64_t run,
                       const experiment::TRunOutcome& outcome,
                       std::span<const experiment::TStepCounts> steps)
{
    const std::size_t at = configuration * Experiment.Runs + run;
    const auto values = experiment::OutcomeValues(outcome);
    for (std::size_t o = 0; o < Outcomes; ++o)
        Values[o][at] = values[o] ? *values[o] : Experiment.Steps + 1.0;
    const int ordinary = OrdinaryCount(Experiment.Configuration(configuration).Start.PersonCount);
    // All steps, or the kept ones: step s is at index s - 1, or at the index of the
    // cadence's s; beyond the last step played, the last counts.
    const bool all = steps.size() == outcome.LastStep;
    const std::size_t last = steps.size() - 1;
    for (std::size_t m = 0; m < Measured.size(); ++m) {
        const auto step = static_cast<std::uint32_t>(Measured[m]);
        const std::size_t index = step >= outcome.LastStep ? last : all ? step - 1 : m;
        const experiment::TStepCounts& counts = steps[index];
        Values[Outcomes + 2 * m][at] = ordinary ? double(counts.Carriers) / ordinary : 0.0;
        Values[Outcomes + 2 * m + 1][at] = ordinary ? double(counts.Deniers) / ordinary : 0.0;
    }
}

std::vector<TSensitivityRow> TSensitivity::Indices() const
{
    const std::vector<sensitivity::TFactor> factors = Experiment.Factors();
    const std::uint64_t points = Experiment.Configurations();
    const std::uint64_t runs = Experiment.Runs;
    std::vector<TSensitivityRow> rows;
    std::vector<double> means(points);
    for (std::size_t o = 0; o < Outputs; ++o) {
        const std::vector<double>& v = Values[o];
        for (std::uint64_t p = 0; p < points; ++p) {
            double sum = 0;
            for (std::uint64_t r = 0; r < runs; ++r)
                sum += v[p * runs + r];
            means[p] = sum / static_cast<double>(runs);
        }
        const sensitivity::TSaltelliOutputs outputs(means, factors.size());
        const std::vector<sensitivity::TFactorIndices> indices =
            sensitivity::SobolIndices(outputs, {Resamples, Experiment.Seed, 0.95});
        const double noise = runs >= 2 ? sensitivity::NoiseShare(v, runs) : std::nan("");
        TSensitivityRow row;
        if (o < Outcomes) {
            row.Output = experiment::OutcomeColumns[o];
        } else {
            row.Output = (o - Outcomes) % 2 == 0 ? "carriers_share" : "deniers_share";
            row.Step = Measured[(o - Outcomes) / 2];
        }
        row.NoiseShare = noise;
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
