#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>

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

// A generator that makes its numbers in blocks may let a caller take several at once:
// Ahead() gives the numbers not yet taken (at least one), Take(k) takes the first k of
// them. Random goes on with the number after those.
template <class R>
concept BlockRandomSource = RandomSource<R> && requires(R& r, std::size_t k)
{
    {
        r.Ahead()
        } -> std::convertible_to<std::span<const std::uint32_t>>;
    r.Take(k);
};

} // namespace zirpax
