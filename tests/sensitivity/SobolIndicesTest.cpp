#include "sensitivity/SobolIndices.h"

#include "Ishigami.h"
#include "sensitivity/Bootstrap.h"
#include "sensitivity/RowTerms.h"
#include "sensitivity/Streams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gsl/gsl_statistics_double.h>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

using namespace zirpax::sensitivity;
using zirpax::TPcg32;

namespace {

const TFactorLayout IshigamiLayout({{"x1", 1}, {"x2", 1}, {"x3", 1}});

std::vector<TFactorIndices> IshigamiIndices(std::size_t n, std::uint64_t seed,
                                            std::size_t resamples)
{
    const std::vector<double> outputs =
        Outputs(SaltelliPoints(n, IshigamiLayout, seed), Ishigami::At);
    return SobolIndices(TSaltelliOutputs(outputs, 3), {resamples, seed, 0.95});
}

bool Contains(const TIndex& index, double exact)
{
    return index.Interval.Low <= exact && exact <= index.Interval.High;
}

TEST(SobolIndices, IshigamiIntervalsHoldTheExactIndices)
{
    const std::vector<TFactorIndices> indices = IshigamiIndices(4096, 2026, 1000);
    ASSERT_EQ(indices.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const TFactorIndices& f = indices[i];
        EXPECT_TRUE(Contains(f.First, Ishigami::First()[i]))
            << "S" << i + 1 << " " << f.First.Value << " [" << f.First.Interval.Low << ", "
            << f.First.Interval.High << "] exact " << Ishigami::First()[i];
        EXPECT_TRUE(Contains(f.Total, Ishigami::Total()[i]))
            << "ST" << i + 1 << " " << f.Total.Value << " [" << f.Total.Interval.Low << ", "
            << f.Total.Interval.High << "] exact " << Ishigami::Total()[i];
        EXPECT_LE(f.First.Interval.Low, f.First.Value);
        EXPECT_LE(f.Total.Value, f.Total.Interval.High);
    }
}

// Over many seeds the 95 % intervals should hold the exact value nearly always; too
// narrow an interval (a wrong quantile, resampling points instead of rows) fails here.
TEST(SobolIndices, IshigamiIntervalsCoverTheExactIndicesOverManySeeds)
{
    const int seeds = 40;
    int covered = 0, checks = 0;
    for (std::uint64_t seed = 0; seed < seeds; ++seed) {
        const std::vector<TFactorIndices> indices = IshigamiIndices(1024, seed, 300);
        for (std::size_t i = 0; i < 3; ++i) {
            covered += Contains(indices[i].First, Ishigami::First()[i]);
            covered += Contains(indices[i].Total, Ishigami::Total()[i]);
            checks += 2;
        }
    }
    EXPECT_GE(covered, 0.88 * checks) << covered << " of " << checks;
}

// The root mean square error of all six indices, over a few seeds.
double IshigamiError(std::size_t n)
{
    double squares = 0;
    int count = 0;
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        const std::vector<double> outputs =
            Outputs(SaltelliPoints(n, IshigamiLayout, seed), Ishigami::At);
        const TIndexEstimates e = EstimateIndices(TSaltelliOutputs(outputs, 3));
        for (std::size_t i = 0; i < 3; ++i) {
            squares += std::pow(e.First[i] - Ishigami::First()[i], 2) +
                       std::pow(e.Total[i] - Ishigami::Total()[i], 2);
            count += 2;
        }
    }
    return std::sqrt(squares / count);
}

TEST(SobolIndices, IshigamiErrorShrinksAsTheDesignGrows)
{
    const double e1024 = IshigamiError(1024), e4096 = IshigamiError(4096),
                 e16384 = IshigamiError(16384);
    EXPECT_LT(e4096, e1024);
    EXPECT_LT(e16384, e4096);
    // At least the Monte Carlo rate: 16 times the rows, a quarter of the error.
    EXPECT_LT(e16384, e1024 / 4) << e1024 << " " << e4096 << " " << e16384;
}

TEST(SobolIndices, AnInputThatDoesNotMatterGetsZeroInItsIntervals)
{
    const TFactorLayout layout({{"x1", 1}, {"x2", 1}, {"x3", 1}, {"idle", 1}});
    const std::vector<double> outputs = Outputs(SaltelliPoints(1024, layout, 3), Ishigami::At);
    const TFactorIndices idle = SobolIndices(TSaltelliOutputs(outputs, 4), {500, 3, 0.95})[3];
    EXPECT_TRUE(Contains(idle.First, 0));
    EXPECT_TRUE(Contains(idle.Total, 0));
    EXPECT_NEAR(idle.First.Value, 0, 1e-12);
    EXPECT_NEAR(idle.Total.Value, 0, 1e-12);
}

// f = 12 (x1 - 1/2)(x2 - 1/2) + sqrt(12) x3: the cell (x1, x2) matters only through its
// two coordinates together and holds half the variance, x3 the other half. A group
// treated as its first coordinate alone, or as two factors, would show a first-order
// index of 0 for it.
double CellAndCrowd(std::span<const double> u)
{
    return 12 * (u[0] - 0.5) * (u[1] - 0.5) + std::sqrt(12.0) * u[2];
}

TEST(SobolIndices, AGroupedFactorGetsOneIndexForAllItsCoordinates)
{
    const TFactorLayout layout({{"cell", 2}, {"persons", 1}});
    const std::vector<double> outputs = Outputs(SaltelliPoints(4096, layout, 11), CellAndCrowd);
    const std::vector<TFactorIndices> indices =
        SobolIndices(TSaltelliOutputs(outputs, 2), {1000, 11, 0.95});
    ASSERT_EQ(indices.size(), 2u);
    for (const TFactorIndices& f : indices) {
        EXPECT_TRUE(Contains(f.First, 0.5)) << f.First.Value;
        EXPECT_TRUE(Contains(f.Total, 0.5)) << f.Total.Value;
    }
}

TEST(SobolIndices, AnOutputWithoutVarianceHasNoIndices)
{
    const std::vector<double> outputs(5 * 64, 0.37);
    const std::vector<TFactorIndices> indices =
        SobolIndices(TSaltelliOutputs(outputs, 3), {100, 0, 0.95});
    for (const TFactorIndices& f : indices)
        for (const TIndex& index : {f.First, f.Total}) {
            EXPECT_TRUE(std::isnan(index.Value));
            EXPECT_TRUE(std::isnan(index.Interval.Low));
            EXPECT_TRUE(std::isnan(index.Interval.High));
        }
}

// A resample that drew one row a hundred times sees equal outputs far from the centre
// of all of them; its sums leave a variance of rounding alone, 4e-15 of the mean
// square, which must not pass for a real one.
TEST(SobolIndices, AResampleOfEqualOutputsHasNoIndices)
{
    const double x = 460.13;
    const std::vector<double> outputs{0, 0, 0, x, x, x};
    const TRowTerms terms(TSaltelliOutputs(outputs, 1));
    std::vector<double> sums(terms.Width());
    for (int draw = 0; draw < 100; ++draw)
        for (std::size_t t = 0; t < sums.size(); ++t)
            sums[t] += terms.Row(1)[t];
    const TIndexEstimates e = terms.FromSums(sums, 100);
    EXPECT_TRUE(std::isnan(e.First[0])) << e.First[0];
    EXPECT_TRUE(std::isnan(e.Total[0])) << e.Total[0];
}

// A constant shift of the output leaves the indices as they were: the estimators work
// on centred outputs. Without centring, 1e6 added would swamp the first-order sums.
TEST(SobolIndices, DoNotDependOnTheOutputsLevel)
{
    const std::vector<double> outputs =
        Outputs(SaltelliPoints(512, IshigamiLayout, 4), Ishigami::At);
    std::vector<double> raised = outputs;
    for (double& v : raised)
        v += 1e6;
    const TIndexEstimates e = EstimateIndices(TSaltelliOutputs(outputs, 3));
    const TIndexEstimates r = EstimateIndices(TSaltelliOutputs(raised, 3));
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(r.First[i], e.First[i], 1e-6);
        EXPECT_NEAR(r.Total[i], e.Total[i], 1e-6);
    }
}

TEST(SobolIndices, IntervalsAreAPureFunctionOfTheBootstrapSeed)
{
    const std::vector<double> outputs =
        Outputs(SaltelliPoints(256, IshigamiLayout, 9), Ishigami::At);
    const TSaltelliOutputs view(outputs, 3);
    const auto once = SobolIndices(view, {200, 1, 0.95});
    const auto again = SobolIndices(view, {200, 1, 0.95});
    const auto other = SobolIndices(view, {200, 2, 0.95});
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(once[i].First.Interval.Low, again[i].First.Interval.Low);
        EXPECT_EQ(once[i].Total.Interval.High, again[i].Total.Interval.High);
        EXPECT_EQ(once[i].Total.Value, other[i].Total.Value);
        EXPECT_NE(once[i].Total.Interval.High, other[i].Total.Interval.High);
    }
}

// The bootstrap as it reads: each resample draws its rows one by one and adds their
// terms, and the intervals come from the sorted estimates.
std::vector<TFactorIndices> PlainSobolIndices(const TSaltelliOutputs& outputs,
                                              const TBootstrap& bootstrap)
{
    const TRowTerms terms(outputs);
    const TIndexEstimates estimate = EstimateIndices(outputs);
    const std::size_t n = terms.Rows();
    TPcg32 random = StreamRandom(bootstrap.Seed, TStream::Bootstrap);
    std::vector<std::vector<double>> first(outputs.Factors()), total(outputs.Factors());
    for (std::size_t b = 0; b < bootstrap.Resamples; ++b) {
        std::vector<double> sums(terms.Width());
        for (std::size_t draw = 0; draw < n; ++draw) {
            const std::span<const double> row = terms.Row(random.Random(std::uint32_t(n)));
            for (std::size_t t = 0; t < sums.size(); ++t)
                sums[t] += row[t];
        }
        const TIndexEstimates e = terms.FromSums(sums, n);
        for (std::size_t i = 0; i < outputs.Factors(); ++i) {
            first[i].push_back(e.First[i]);
            total[i].push_back(e.Total[i]);
        }
    }
    const auto interval = [&](std::vector<double> values) {
        std::erase_if(values, [](double v) { return std::isnan(v); });
        std::ranges::sort(values);
        const auto q = [&](double f) {
            return values.empty()
                       ? std::nan("")
                       : gsl_stats_quantile_from_sorted_data(values.data(), 1, values.size(), f);
        };
        return TInterval{q((1 - bootstrap.Confidence) / 2), q((1 + bootstrap.Confidence) / 2)};
    };
    std::vector<TFactorIndices> indices;
    for (std::size_t i = 0; i < outputs.Factors(); ++i)
        indices.push_back(
            {{estimate.First[i], interval(first[i])}, {estimate.Total[i], interval(total[i])}});
    return indices;
}

// The same bits, NaN included.
bool Same(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

bool Same(const TIndex& a, const TIndex& b)
{
    return Same(a.Value, b.Value) && Same(a.Interval.Low, b.Interval.Low) &&
           Same(a.Interval.High, b.Interval.High);
}

// Outputs bootstrapped together, their terms side by side and summed in registers, give
// each output the bytes of the plain bootstrap: over blocks of outputs that end short,
// rows whose width is not a whole number of the sums added at once, designs of a few
// rows or many, an output without variance and one of a few values, whose resamples
// now and then have none.
TEST(SobolIndices, OutputsTakenTogetherGiveEachThePlainBootstrapsBytes)
{
    struct TCase
    {
        std::size_t Factors, Rows, Outputs, Resamples;
        double Confidence;
    };
    for (const TCase c : {TCase{1, 2, 1, 50, 0.95},
                          {1, 37, 11, 40, 0.9},
                          {2, 64, 9, 30, 0.5},
                          {3, 256, 17, 20, 0.95},
                          {5, 19, 3, 60, 0.99},
                          {3, 5, 8, 100, 0.95}}) {
        const std::size_t points = c.Rows * (c.Factors + 2);
        TPcg32 random(c.Rows * 31 + c.Factors);
        std::vector<std::vector<double>> values(c.Outputs);
        for (std::size_t o = 0; o < c.Outputs; ++o)
            for (std::size_t p = 0; p < points; ++p)
                values[o].push_back(o == 1   ? 4.5
                                    : o == 2 ? double(random.Random(2))
                                             : double(random.Next()) * 0x1p-32 * (o + 1));
        std::vector<TSaltelliOutputs> outputs;
        for (const std::vector<double>& v : values)
            outputs.emplace_back(v, c.Factors);
        const TBootstrap bootstrap{c.Resamples, c.Rows + 5, c.Confidence};
        const std::vector<std::vector<TFactorIndices>> together = SobolIndices(outputs, bootstrap);
        ASSERT_EQ(together.size(), c.Outputs);
        for (std::size_t o = 0; o < c.Outputs; ++o) {
            const std::vector<TFactorIndices> plain = PlainSobolIndices(outputs[o], bootstrap);
            const std::vector<TFactorIndices> alone = SobolIndices(outputs[o], bootstrap);
            ASSERT_EQ(together[o].size(), c.Factors);
            for (std::size_t i = 0; i < c.Factors; ++i)
                for (const auto& [a, b] : {std::pair{together[o][i].First, plain[i].First},
                                           {together[o][i].Total, plain[i].Total},
                                           {alone[i].First, plain[i].First},
                                           {alone[i].Total, plain[i].Total}})
                    EXPECT_TRUE(Same(a, b))
                        << c.Factors << " factors, " << c.Rows << " rows, output " << o
                        << ", factor " << i << ": " << a.Value << " [" << a.Interval.Low << ", "
                        << a.Interval.High << "] against [" << b.Interval.Low << ", "
                        << b.Interval.High << "]";
        }
    }
}

// Outputs of other factors or rows than the first cannot share its draws: refused, not
// misread.
TEST(SobolIndices, OutputsOfDifferentShapesAreNotTakenTogether)
{
    const std::vector<double> three(5 * 8, 1.5), two(4 * 8, 1.5), fewer(5 * 7, 1.5);
    for (const auto& other : {TSaltelliOutputs(two, 2), TSaltelliOutputs(fewer, 3)}) {
        const std::vector<TSaltelliOutputs> outputs{TSaltelliOutputs(three, 3), other};
        EXPECT_THROW(SobolIndices(outputs, {10, 1, 0.95}), std::invalid_argument);
    }
}

// The interval places only the order statistics its quantiles read; they must be the
// sorted values', at every size from one value on, with ties and with NaNs left out.
TEST(SobolIndices, PercentileIntervalReadsTheSortedValuesOrderStatistics)
{
    TPcg32 random(5);
    for (std::size_t size = 1; size < 60; ++size)
        for (const double confidence : {0.5, 0.9, 0.95, 0.99}) {
            std::vector<double> values;
            for (std::size_t k = 0; k < size; ++k)
                values.push_back(k % 7 == 3 ? std::nan("") : double(random.Random(size / 2 + 1)));
            std::vector<double> sorted = values;
            std::erase_if(sorted, [](double v) { return std::isnan(v); });
            std::ranges::sort(sorted);
            const TInterval interval = PercentileInterval(values, confidence);
            const auto q = [&](double f) {
                return gsl_stats_quantile_from_sorted_data(sorted.data(), 1, sorted.size(), f);
            };
            EXPECT_EQ(interval.Low, q((1 - confidence) / 2)) << size << " " << confidence;
            EXPECT_EQ(interval.High, q((1 + confidence) / 2)) << size << " " << confidence;
        }
}

} // namespace
