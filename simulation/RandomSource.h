#pragma once

#include <concepts>
#include <cstdint>

namespace zirpax {

// What the operations ask of a random generator. They take it from outside so that
// the window can use a clock-seeded one, a batch run a reproducible one and a test
// a scripted one. Templates rather than a virtual call: a draw is the dearest part
// of a step.
template <class R>
concept RandomSource = requires(R& r, std::uint32_t n)
{
    r.Randomize(); // re-seed
    {
        r.Random(n)
        } -> std::convertible_to<std::uint32_t>; // uniform in 0..n-1
};

} // namespace zirpax
