#pragma once

#include "sensitivity/Saltelli.h"

#include <cmath>
#include <numbers>
#include <span>
#include <vector>

// The Ishigami function, f(x) = sin x1 + a sin^2 x2 + b x3^4 sin x1 on [-pi, pi]^3, whose
// indices are known in closed form (Ishigami and Homma 1990; Sobol' and Levitan 1999).
struct Ishigami
{
    static constexpr double A = 7;
    static constexpr double B = 0.1;
    static constexpr double Pi = std::numbers::pi;

    // Unit coordinates onto [-pi, pi]; coordinates beyond the third do not matter.
    static double At(std::span<const double> u)
    {
        const double x1 = Pi * (2 * u[0] - 1), x2 = Pi * (2 * u[1] - 1), x3 = Pi * (2 * u[2] - 1);
        return std::sin(x1) + A * std::pow(std::sin(x2), 2) + B * std::pow(x3, 4) * std::sin(x1);
    }

    // The partial variances: V1 from x1 alone, V2 from x2, V13 from x1 and x3 together.
    static double V1() { return 0.5 * std::pow(1 + B * std::pow(Pi, 4) / 5, 2); }
    static double V2() { return A * A / 8; }
    static double V13() { return B * B * std::pow(Pi, 8) * (1.0 / 18 - 1.0 / 50); }
    static double Variance() { return V1() + V2() + V13(); }

    static std::vector<double> First() { return {V1() / Variance(), V2() / Variance(), 0}; }
    static std::vector<double> Total()
    {
        return {(V1() + V13()) / Variance(), V2() / Variance(), V13() / Variance()};
    }
};

// The outputs of f at every point of a design.
template <class F>
std::vector<double> Outputs(const zirpax::sensitivity::TDesignPoints& points, F f)
{
    std::vector<double> outputs;
    outputs.reserve(points.Count());
    for (std::size_t p = 0; p < points.Count(); ++p)
        outputs.push_back(f(points[p]));
    return outputs;
}
