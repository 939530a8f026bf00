/*
 * Condenses many runs into carrier and denier shares at a fixed set of steps. The constructor
 * picks the steps and makes a carrier and a denier histogram for each; SampledSteps, Carriers and
 * Deniers share one index from then on. Add enters one run's counts at those steps, and Points
 * scales the histograms' means and quantiles to fractions of the ordinary persons.
 */
#include "StepBands.h"

#include <algorithm>
#include <stdexcept>

namespace zirpax::experiment {

TStepBands::TStepBands(int persons, int steps, int maxPoints)
    : Ordinary(static_cast<std::uint32_t>(OrdinaryCount(persons))), StepTotal(steps)
{
    const int points = std::min(steps, std::max(maxPoints, 1));
    // With 10 steps and 4 points this picks 2, 5, 7 and 10. As points never exceeds steps, no step
    // comes twice and the first is at least 1.
    for (int i = 1; i <= points; ++i) {
        // Evenly spread, the last point on the last step.
        const auto step = static_cast<int>((static_cast<std::int64_t>(i) * steps) / points);
        SampledSteps.push_back(step);
    }
    Carriers.assign(SampledSteps.size(), THistogram(Ordinary));
    Deniers.assign(SampledSteps.size(), THistogram(Ordinary));
}

void TStepBands::Add(std::span<const TStepCounts> steps)
{
    // Checked before any histogram changes, so a refused run leaves no trace and the indexes below
    // stay inside the span.
    if (steps.size() != static_cast<std::size_t>(StepTotal))
        throw std::invalid_argument("run with another number of steps than the experiment");
    for (std::size_t i = 0; i < SampledSteps.size(); ++i) {
        const TStepCounts& c = steps[static_cast<std::size_t>(SampledSteps[i] - 1)];
        Carriers[i].Add(c.Carriers);
        Deniers[i].Add(c.Deniers);
    }
    ++RunCount;
}

std::vector<TBandPoint> TStepBands::Points() const
{
    std::vector<TBandPoint> points;
    if (RunCount == 0)
        return points;
    // With no ordinary persons (two persons only) every share is 0.
    const double scale = Ordinary > 0 ? 1.0 / Ordinary : 0.0;
    points.reserve(SampledSteps.size());
    for (std::size_t i = 0; i < SampledSteps.size(); ++i) {
        TBandPoint p;
        p.Step = SampledSteps[i];
        p.CarrierMean = Carriers[i].Mean() * scale;
        p.CarrierLow = Carriers[i].Quantile(0.1) * scale;
        p.CarrierHigh = Carriers[i].Quantile(0.9) * scale;
        p.DenierMean = Deniers[i].Mean() * scale;
        p.DenierLow = Deniers[i].Quantile(0.1) * scale;
        p.DenierHigh = Deniers[i].Quantile(0.9) * scale;
        points.push_back(p);
    }
    return points;
}

} // namespace zirpax::experiment
