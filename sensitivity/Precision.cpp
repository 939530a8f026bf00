/*
 * Decides from running sums how many more runs a configuration gets. The sums yield a mean and a
 * variance, the half-width functions turn these into a Student's t interval, and NextBlock
 * compares its relative width with the target. The sums are the only state, so a block's values
 * must be added before the next question.
 */
#include "Precision.h"

#include <algorithm>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace zirpax::sensitivity {

void TRunningMoments::Add(double value)
{
    // The shift must stay fixed once set, as both sums are taken about it. For 1000 and 1002 they
    // end at 2 and 4, giving mean 1001 and variance (4 - 2) / 1 = 2.
    if (N == 0)
        Shift = value;
    const double d = value - Shift;
    Sum += d;
    SumSquares += d * d;
    ++N;
}

double TRunningMoments::Mean() const
{
    return N == 0 ? 0 : Shift + Sum / static_cast<double>(N);
}

double TRunningMoments::Variance() const
{
    if (N < 2)
        return 0;
    const double n = static_cast<double>(N);
    // Rounding can leave the difference slightly below zero, which would make the square root in
    // HalfWidth NaN.
    return std::max(0.0, (SumSquares - Sum * Sum / n) / (n - 1));
}

double HalfWidth(const TRunningMoments& moments, double confidence)
{
    if (moments.Count() < 2)
        return std::numeric_limits<double>::infinity();
    const double n = static_cast<double>(moments.Count());
    const boost::math::students_t t(n - 1);
    const double quantile = boost::math::quantile(boost::math::complement(t, (1 - confidence) / 2));
    return quantile * std::sqrt(moments.Variance() / n);
}

double RelativeHalfWidth(const TRunningMoments& moments, double confidence)
{
    const double half = HalfWidth(moments, confidence);
    if (half == 0)
        return 0;
    const double mean = std::abs(moments.Mean());
    return mean > 0 ? half / mean : std::numeric_limits<double>::infinity();
}

bool TargetMet(const TRunningMoments& moments, double target)
{
    return RelativeHalfWidth(moments) <= target;
}

std::uint64_t NextBlock(const TPrecisionRule& rule, const TRunningMoments& moments)
{
    // Written as a negation so that a NaN target is refused too.
    if (rule.Block == 0 || rule.MaxRuns == 0 || !(rule.Target > 0))
        throw std::invalid_argument("a precision rule needs a block, a maximum and a target");
    if (moments.Count() >= rule.MaxRuns || TargetMet(moments, rule.Target))
        return 0;
    // The count is below MaxRuns here, so the unsigned difference cannot wrap.
    return std::min(rule.Block, rule.MaxRuns - moments.Count());
}

} // namespace zirpax::sensitivity
