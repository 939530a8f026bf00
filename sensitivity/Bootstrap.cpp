#include "Bootstrap.h"

#include "Streams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gsl/gsl_statistics_double.h>
#include <limits>
#include <stdexcept>

namespace zirpax::sensitivity {

namespace {

// Outputs taken together: one draw then feeds this many outputs' sums, whose terms lie
// side by side in a row.
constexpr std::size_t Together = 8;
// A row's width is a whole number of this many terms, as the sums are added.
constexpr std::size_t Chunk = 8;

// The terms of up to `Together` outputs, row by row: row j holds each output's terms of
// its base row j, output after output, and zeros up to a whole number of chunks.
class TSideBySide
{
public:
    explicit TSideBySide(std::span<const TRowTerms> outputs)
        : Width((outputs.size() * outputs.front().Width() + Chunk - 1) / Chunk * Chunk),
          Terms(outputs.front().Rows() * Width)
    {
        for (std::size_t j = 0; j < outputs.front().Rows(); ++j) {
            double* row = Terms.data() + j * Width;
            for (const TRowTerms& output : outputs) {
                if (output.Rows() != outputs.front().Rows() ||
                    output.Width() != outputs.front().Width())
                    throw std::invalid_argument(
                        "outputs bootstrapped together have as many rows and factors");
                row = std::copy_n(output.Row(j).begin(), output.Width(), row);
            }
        }
    }
    std::size_t Width;
    std::vector<double> Terms;
};

// Four doubles, one AVX register; two SSE ones without AVX.
using TFour = double __attribute__((vector_size(32)));

// The sums from column c on of the rows drawn, Fours * 4 of them, held in registers
// through all the draws, each adding its terms in the order of the draws.
template <std::size_t Fours>
inline void SumColumns(const TSideBySide& side, std::span<const std::uint32_t> rows, std::size_t c,
                       double* sums)
{
    TFour chunk[Fours] = {};
    for (const std::uint32_t r : rows) {
        const double* terms = side.Terms.data() + r * side.Width + c;
        for (std::size_t f = 0; f < Fours; ++f) {
            TFour four;
            std::memcpy(&four, terms + 4 * f, sizeof four);
            chunk[f] += four;
        }
    }
    std::memcpy(sums + c, chunk, sizeof chunk);
}

// Eight registers of sums at a time where there are as many, enough independent adds to
// hide each add's latency; two at a time for the rest.
__attribute__((target_clones("avx2", "default"))) void
SumRows(const TSideBySide& side, std::span<const std::uint32_t> rows, std::span<double> sums)
{
    std::size_t c = 0;
    for (; c + 4 * 8 <= side.Width; c += 4 * 8)
        SumColumns<8>(side, rows, c, sums.data());
    // The rest a chunk at a time: a row's width is a whole number of them.
    for (; c < side.Width; c += Chunk)
        SumColumns<Chunk / 4>(side, rows, c, sums.data());
}

void Resample(std::span<const TRowTerms> outputs, const TBootstrap& bootstrap,
              std::span<TResampledIndices> resampled)
{
    const std::size_t n = outputs.front().Rows();
    const std::size_t factors = outputs.front().Factors();
    const std::size_t width = outputs.front().Width();
    const TSideBySide side(outputs);
    TPcg32 random = StreamRandom(bootstrap.Seed, TStream::Bootstrap);
    std::vector<std::uint32_t> rows(n);
    std::vector<double> sums(side.Width);
    std::vector<double> first(factors);
    std::vector<double> total(factors);
    for (std::size_t b = 0; b < bootstrap.Resamples; ++b) {
        for (std::uint32_t& row : rows)
            row = random.Random(static_cast<std::uint32_t>(n));
        SumRows(side, rows, sums);
        for (std::size_t o = 0; o < outputs.size(); ++o) {
            outputs[o].IndicesFromSums(std::span(sums).subspan(o * width, width), n, first, total);
            for (std::size_t i = 0; i < factors; ++i) {
                resampled[o].First[i][b] = first[i];
                resampled[o].Total[i][b] = total[i];
            }
        }
    }
}

// Makes values[k] and values[k + 1] the order statistics they are when sorted, all that
// a quantile between them reads.
void OrderAround(std::vector<double>& values, std::size_t k)
{
    const auto at = values.begin() + static_cast<std::ptrdiff_t>(k);
    std::nth_element(values.begin(), at, values.end());
    if (at + 1 < values.end())
        std::iter_swap(at + 1, std::min_element(at + 1, values.end()));
}

} // namespace

std::vector<TResampledIndices> ResampledIndices(std::span<const TRowTerms> outputs,
                                                const TBootstrap& bootstrap)
{
    std::vector<TResampledIndices> resampled(outputs.size());
    if (outputs.empty())
        return resampled;
    if (outputs.front().Rows() > std::numeric_limits<std::uint32_t>::max())
        throw std::invalid_argument("a bootstrap draws rows with 32-bit draws");
    const std::vector<double> none(bootstrap.Resamples);
    for (std::size_t o = 0; o < outputs.size(); ++o) {
        resampled[o].First.assign(outputs[o].Factors(), none);
        resampled[o].Total.assign(outputs[o].Factors(), none);
    }
    for (std::size_t o = 0; o < outputs.size(); o += Together) {
        const std::size_t count = std::min(Together, outputs.size() - o);
        Resample(outputs.subspan(o, count), bootstrap, std::span(resampled).subspan(o, count));
    }
    return resampled;
}

TInterval PercentileInterval(std::vector<double> values, double confidence)
{
    if (!(confidence > 0 && confidence < 1))
        throw std::invalid_argument("a confidence lies between 0 and 1");
    std::erase_if(values, [](double v) { return std::isnan(v); });
    if (values.empty())
        return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    // GSL reads the two order statistics around f (n - 1), and only those: placing them
    // is enough, and a sort of every resample's value would cost several times as much.
    const auto quantile = [&](double f) {
        OrderAround(values, static_cast<std::size_t>(f * static_cast<double>(values.size() - 1)));
        return gsl_stats_quantile_from_sorted_data(values.data(), 1, values.size(), f);
    };
    const double low = quantile((1 - confidence) / 2);
    return {low, quantile((1 + confidence) / 2)};
}

} // namespace zirpax::sensitivity
