#include "SobolSequence.h"

#include "Streams.h"

#include <cmath>
#include <gsl/gsl_qrng.h>
#include <memory>
#include <stdexcept>

namespace zirpax::sensitivity {

namespace {

using TQrng = std::unique_ptr<gsl_qrng, decltype(&gsl_qrng_free)>;

// gsl_qrng_alloc does not refuse a dimension its Sobol' tables lack, so it is checked
// here first.
TQrng SobolGenerator(std::size_t dimensions)
{
    if (dimensions == 0 || dimensions > SobolMaxDimensions)
        throw std::invalid_argument("a Sobol' sequence has 1 to 40 coordinates");
    TQrng q(gsl_qrng_alloc(gsl_qrng_sobol, static_cast<unsigned>(dimensions)), gsl_qrng_free);
    if (!q)
        throw std::bad_alloc();
    return q;
}

// GSL's points are fractions of 30 binary digits, so their 32-bit fraction is exact;
// the shift's two lowest bits move each point inside the finest box GSL resolves.
double Shifted(double x, std::uint32_t shift)
{
    const auto bits = static_cast<std::uint32_t>(std::ldexp(x, 32));
    return std::ldexp(static_cast<double>(bits ^ shift), -32);
}

} // namespace

TDigitalShift ShiftFromSeed(std::uint64_t seed, std::size_t dimensions)
{
    TPcg32 random = StreamRandom(seed, TStream::SobolShift);
    TDigitalShift shift(dimensions);
    for (std::uint32_t& word : shift)
        word = random.Next();
    return shift;
}

TDesignPoints SobolPoints(std::size_t n, const TDigitalShift& shift)
{
    const TQrng q = SobolGenerator(shift.size());
    TDesignPoints points(n, shift.size());
    for (std::size_t p = 0; p < n; ++p) {
        const std::span<double> point = points[p];
        gsl_qrng_get(q.get(), point.data());
        for (std::size_t c = 0; c < point.size(); ++c)
            point[c] = Shifted(point[c], shift[c]);
    }
    return points;
}

} // namespace zirpax::sensitivity
