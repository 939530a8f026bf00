/*
 * Holds the figures drawn from simulated runs to values worked out by hand or by a second method.
 * The histogram part fills a THistogram through Of and compares its quantiles with fixed numbers
 * or with ReferenceQuantile. The outcome part feeds OutcomeOf lists of step counts, where list
 * index 0 is step 1. The band part adds whole runs to a TStepBands and then reads the points,
 * whose shares are taken over the ordinary persons, two fewer than the persons it is built with.
 */
#include "experiment/Statistics.h"

#include "experiment/ExperimentText.h"
#include "experiment/Histogram.h"
#include "experiment/StepBands.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

using namespace zirpax::experiment;

namespace {

// The textbook definition on a sorted copy, to hold the histogram's answer against.
double ReferenceQuantile(std::vector<std::uint32_t> values, double p)
{
    std::sort(values.begin(), values.end());
    // The rank may fall between two values: for {1, 2, 3, 4} and p = 0.1 it is 3 * 0.1 = 0.3, so
    // the result is 1 + 0.3 * (2 - 1) = 1.3. The list must not be empty, since size() - 1 is
    // unsigned and would wrap.
    const double h = static_cast<double>(values.size() - 1) * p;
    const auto low = static_cast<std::size_t>(std::floor(h));
    // At p = 1 the rank is the last index and low + 1 would lie past the end, so it is capped
    // there.
    const std::size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (h - static_cast<double>(low)) * (values[high] - values[low]);
}

THistogram Of(std::uint32_t max, const std::vector<std::uint32_t>& values)
{
    // The range includes max itself; a value above it makes Add throw and so ends the test that
    // asked for it.
    THistogram h(max);
    for (std::uint32_t v : values)
        h.Add(v);
    return h;
}

} // namespace

TEST(Histogram, SmallCasesGiveTheKnownFigures)
{
    struct TCase
    {
        std::vector<std::uint32_t> Values;
        double Mean, Median, P10, P90;
    };
    // The 90% figure of {0, 0, 0, 10} has rank 3 * 0.9 = 2.7, which lies 0.7 of the way from 0 to
    // 10 and gives 7. The last case is unsorted, as the order of adding must not matter.
    const std::vector<TCase> cases{
        {{7}, 7, 7, 7, 7},
        {{1, 3}, 2, 2, 1.2, 2.8},
        {{1, 2, 3, 4}, 2.5, 2.5, 1.3, 3.7},
        {{0, 0, 0, 10}, 2.5, 0, 0, 7},
        {{5, 1, 4, 2, 3}, 3, 3, 1.4, 4.6},
    };
    for (const TCase& c : cases) {
        const THistogram h = Of(10, c.Values);
        EXPECT_EQ(h.Count(), c.Values.size());
        EXPECT_DOUBLE_EQ(h.Mean(), c.Mean);
        EXPECT_NEAR(h.Quantile(0.5), c.Median, 1e-12);
        EXPECT_NEAR(h.Quantile(0.1), c.P10, 1e-12);
        EXPECT_NEAR(h.Quantile(0.9), c.P90, 1e-12);
    }
}

TEST(Histogram, QuantilesMatchASortedList)
{
    std::mt19937 generator(5);
    std::uniform_int_distribution<std::uint32_t> value(0, 300);
    // With 1000 draws from 301 possible values duplicates are certain, so ranks that fall inside
    // one histogram entry are covered as well.
    for (std::size_t n : {2u, 3u, 10u, 101u, 1000u}) {
        std::vector<std::uint32_t> values(n);
        for (auto& v : values)
            v = value(generator);
        const THistogram h = Of(300, values);
        for (double p : {0.0, 0.1, 0.25, 0.5, 0.9, 1.0})
            EXPECT_NEAR(h.Quantile(p), ReferenceQuantile(values, p), 1e-9) << n << " " << p;
    }
}

// Runs that never reached Berta count as later than every step: a quantile among them
// is not known, one below them is the plain quantile over all runs.
TEST(Histogram, QuantileAmongLaterValues)
{
    struct TCase
    {
        std::vector<std::uint32_t> Values;
        // Counts the later runs too, so the rank is (Total - 1) * P. Two values among 10 runs at
        // 0.1 give rank 0.9 and 10 + 0.9 * 2 = 11.8. A whole rank needs no upper neighbour: {10,
        // 20} among 3 at 0.5 is rank 1, hence 20, although rank 2 is a later run.
        std::uint64_t Total;
        double P;
        std::optional<double> Expected;
    };
    // clang-format off
    const std::vector<TCase> cases{
        {{10, 20, 30}, 3, 0.5, 20},
        {{10, 20, 30}, 4, 0.5, 25},    // h = 1.5: ranks 1 and 2 both held
        {{10, 20}, 4, 0.5, std::nullopt}, // rank 2 is a later run
        {{10, 20}, 3, 0.5, 20},
        {{10, 20}, 3, 0.9, std::nullopt},
        {{10}, 10, 0.1, std::nullopt}, // h = 0.9 needs rank 1
        {{10, 12}, 10, 0.1, 11.8},
        {{}, 5, 0.1, std::nullopt},
        {{7}, 1, 1.0, 7},
    };
    // clang-format on
    for (const TCase& c : cases) {
        const THistogram h = Of(50, c.Values);
        const std::optional<double> got = h.QuantileAmong(c.P, c.Total);
        // Ends the test on a mismatch, so the expected value below is read only when it exists.
        ASSERT_EQ(got.has_value(), c.Expected.has_value()) << c.Total << " " << c.P;
        if (got) {
            EXPECT_NEAR(*got, *c.Expected, 1e-12) << c.Total << " " << c.P;
        }
    }
}

TEST(Histogram, ValueBeyondTheRangeIsRefused)
{
    THistogram h(5);
    h.Add(5);
    EXPECT_THROW(h.Add(6), std::out_of_range);
    // The refused value must leave the count as it was.
    EXPECT_EQ(h.Count(), 1u);
}

TEST(RunOutcome, EveryColumnFromTheStepsPlayed)
{
    // 10 ordinary persons.
    const std::vector<TStepCounts> steps{{{1, 0, 1, 8}, false}, {{6, 0, 0, 4}, false},
                                         {{5, 4, 0, 1}, true},  {{3, 4, 0, 3}, true},
                                         {{2, 6, 0, 2}, true},  {{1, 5, 0, 4}, true}};
    // Deniers peak at 6 in step 5, yet DenialMajority is false: it goes by the last step, where 5
    // of 10 is no more than half. HalfStep is 2, the first step with more than half, 6 carriers of
    // 10.
    TRunOutcome expected{.BertaStep = 3,
                         .Final = steps.back(),
                         .LastStep = 6,
                         .Stopped = false,
                         .HalfStep = 2,
                         .PeakDeniers = 6,
                         .PeakDeniersStep = 5,
                         .DenialMajority = false};
    EXPECT_EQ(OutcomeOf(steps), expected);
    // Stopped means a condition holds at the last step played.
    const std::vector<TStopCondition> deniers{ReadStopCondition("deniers>=50%")};
    expected.Stopped = true;
    EXPECT_EQ(OutcomeOf(steps, deniers), expected);
    // The last step has exactly 5 deniers. That step 5 had 6 does not count.
    EXPECT_FALSE(OutcomeOf(steps, std::vector{ReadStopCondition("deniers>5")}).Stopped);

    // A majority is more than half; a run without deniers has no peak step.
    const std::vector<TStepCounts> never{{{0, 0, 1, 9}, false}, {{5, 0, 0, 5}, false}};
    const TRunOutcome quiet = OutcomeOf(never);
    EXPECT_FALSE(quiet.BertaStep.has_value());
    EXPECT_FALSE(quiet.HalfStep.has_value());
    EXPECT_FALSE(quiet.PeakDeniersStep.has_value());
    EXPECT_EQ(quiet.PeakDeniers, 0u);
    EXPECT_TRUE(OutcomeOf(std::vector<TStepCounts>{{{0, 6, 0, 4}, true}}).DenialMajority);
    EXPECT_FALSE(OutcomeOf(std::vector<TStepCounts>{{{0, 5, 0, 5}, true}}).DenialMajority);
}

TEST(StepBands, SamplesAtMostTheWantedStepsEndingOnTheLast)
{
    TStepBands bands(12, 1000, 300);
    std::vector<TStepCounts> steps(1000);
    // Index i is step i + 1, so step 13 has 12 % 11 = 1 carrier and a share of 0.1. The remainder
    // stays within the 10 ordinary persons.
    for (std::size_t i = 0; i < steps.size(); ++i)
        steps[i] = {{static_cast<std::uint32_t>(i % 11), 0, 0, 0}, false};
    bands.Add(steps);
    const std::vector<TBandPoint> points = bands.Points();
    ASSERT_LE(points.size(), 300u);
    // A stride of 3 would give more than 300 points and a stride of 4 gives 250, so fewer would
    // mean the sampling is coarser than it has to be.
    ASSERT_GE(points.size(), 250u);
    EXPECT_EQ(points.back().Step, 1000);
    for (std::size_t i = 1; i < points.size(); ++i)
        ASSERT_GT(points[i].Step, points[i - 1].Step);
    // Each point shows the counts of its own step, as a share of 10 ordinary persons.
    for (const TBandPoint& p : points)
        ASSERT_DOUBLE_EQ(p.CarrierMean, ((p.Step - 1) % 11) / 10.0);
}

TEST(StepBands, MeanAndBandOverRunsAsSharesOfOrdinaryPersons)
{
    TStepBands bands(102, 2);
    for (std::uint32_t carriers : {10u, 20u, 30u, 40u, 50u}) {
        const std::vector<TStepCounts> steps{{{carriers, 0, 0, 100 - carriers}, false},
                                             {{carriers * 2, 5, 0, 95 - carriers * 2}, true}};
        bands.Add(steps);
    }
    const std::vector<TBandPoint> points = bands.Points();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(bands.Runs(), 5u);
    EXPECT_NEAR(points[0].CarrierMean, 0.30, 1e-12);
    // The band runs from the 10% to the 90% quantile over the runs. For shares 0.1 to 0.5 the
    // ranks are 0.4 and 3.6, giving 0.1 + 0.04 = 0.14 and 0.4 + 0.06 = 0.46.
    EXPECT_NEAR(points[0].CarrierLow, 0.14, 1e-12);
    EXPECT_NEAR(points[0].CarrierHigh, 0.46, 1e-12);
    EXPECT_NEAR(points[1].CarrierMean, 0.60, 1e-12);
    EXPECT_NEAR(points[1].DenierMean, 0.05, 1e-12);
    EXPECT_NEAR(points[1].DenierLow, 0.05, 1e-12);
}

TEST(StepBands, TwoPersonsGiveZeroSharesNotADivisionByZero)
{
    // Two persons leave no ordinary ones. A plain 0.0 / 0 would be NaN, which equals nothing and
    // would fail the comparison below.
    TStepBands bands(2, 3);
    bands.Add(std::vector<TStepCounts>(3));
    for (const TBandPoint& p : bands.Points())
        EXPECT_EQ(p.CarrierMean, 0.0);
}

TEST(StepBands, RunOfAnotherLengthIsRefused)
{
    TStepBands bands(10, 5);
    EXPECT_THROW(bands.Add(std::vector<TStepCounts>(4)), std::invalid_argument);
}
