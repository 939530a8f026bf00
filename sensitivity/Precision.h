#pragma once

#include <cstdint>

namespace zirpax::sensitivity {

// The running sums of one outcome's values at one configuration. Added in run order,
// they give the same bits whatever the number of threads that played the runs.
// The sums are taken about the first value, which keeps the variance exact to many
// digits even for values far from zero with a small spread.
class TRunningMoments
{
public:
    void Add(double value);

    std::uint64_t Count() const { return N; }
    double Mean() const;
    double Variance() const; // divided by Count() - 1; 0 below two values

private:
    std::uint64_t N = 0;
    double Shift = 0;
    double Sum = 0;
    double SumSquares = 0;
};

// The half-width of the confidence interval of the mean, t(1 - (1 - confidence) / 2,
// n - 1) * s / sqrt(n), with Student's t quantile from Boost.Math. Infinite below two
// values.
double HalfWidth(const TRunningMoments& moments, double confidence = 0.95);

// The half-width over |mean|: 0 when all values are equal (even at mean 0), infinite
// below two values or at a mean of 0 with some spread.
double RelativeHalfWidth(const TRunningMoments& moments, double confidence = 0.95);

// Runs are played in blocks of Block per configuration until the relative half-width
// of the 95 % interval of the mean is at most Target (0.02 for ±2 %) or MaxRuns runs
// are played.
struct TPrecisionRule
{
    double Target;
    std::uint64_t Block;
    std::uint64_t MaxRuns;
};

bool TargetMet(const TRunningMoments& moments, double target);

// How many runs to play next, given the values of the runs played so far: 0 when the
// target is met or MaxRuns reached, else a block (the last one cut to MaxRuns). The
// answer depends on the values only, never on who played them or when. Throws
// std::invalid_argument for a block or maximum of 0, or a target that is not positive.
std::uint64_t NextBlock(const TPrecisionRule& rule, const TRunningMoments& moments);

} // namespace zirpax::sensitivity
