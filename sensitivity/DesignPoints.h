/*
 * Keeps all points in one flat vector and hands out each as a span into it, so a span is valid
 * only while its TDesignPoints keeps that storage.
 */
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace zirpax::sensitivity {

// Points of a design in the unit hypercube [0, 1)^d, stored point after point.
class TDesignPoints
{
public:
    TDesignPoints(std::size_t count, std::size_t dimensions)
        : Dims(dimensions), Values(count * dimensions)
    {
    }

    // Without dimensions nothing is stored, so the count given to the constructor is lost and 0
    // comes back.
    std::size_t Count() const { return Dims == 0 ? 0 : Values.size() / Dims; }
    std::size_t Dimensions() const { return Dims; }

    std::span<const double> operator[](std::size_t point) const
    {
        return std::span<const double>(Values).subspan(point * Dims, Dims);
    }
    std::span<double> operator[](std::size_t point)
    {
        return std::span<double>(Values).subspan(point * Dims, Dims);
    }

    bool operator==(const TDesignPoints&) const = default;

private:
    std::size_t Dims;
    std::vector<double> Values;
};

} // namespace zirpax::sensitivity
