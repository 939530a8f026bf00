#pragma once

// A step of the same model written for speed alone, to measure zirpax's step against:
// persons as separate arrays, their draws made for all of them at once by a generator
// of 16 lanes, the walk as plain loops the compiler vectorises for the machine it is
// built on (-O3 -march=native), the tallies as counts by kind. It keeps what the window
// and the batch tool need from a step (every person's cell and state, every cell's
// tally and state, the flag, the counts) but in its own layout, with no person table of
// 12-byte entries and no 8-byte field cells to write, and states as numbers 0..3.
#include <array>
#include <cstddef>
#include <cstdint>

namespace reference {

inline constexpr int Side = 60;
inline constexpr int Cells = Side * Side;
inline constexpr int MaxPersons = 5000;

// The states as numbers: a person's state is the plane of counts it adds to.
enum TState : std::uint8_t
{
    Carrier,
    Denier,
    Passive,
    Untouched
};

struct TCounts
{
    std::uint32_t Carriers = 0, Deniers = 0, Passive = 0, Untouched = 0;
};

struct TCrowd
{
    int Persons = 0; // the last is Anton, the one before Berta
    bool BertaReached = false;
    alignas(64) std::array<std::int32_t, MaxPersons> X{}, Y{};
    alignas(64) std::array<std::uint8_t, MaxPersons> State{}; // Carrier ... Untouched
    alignas(64) std::array<std::uint16_t, MaxPersons> Cell{};
    alignas(64) std::array<std::uint16_t, MaxPersons> Slot{}; // State * Cells + Cell
    alignas(64) std::array<std::uint32_t, MaxPersons + 64> Numbers{};
    alignas(64) std::array<std::uint16_t, 4 * Cells> Count{}; // by state, then cell
    alignas(64) std::array<std::int16_t, Cells> Tally{};
    alignas(64) std::array<std::uint8_t, Cells + 64> CellState{};
    alignas(64) std::array<std::uint32_t, 4 * 16> Lanes{}; // xoshiro128++, 16 lanes
};

// Persons scattered from `seed`, Anton a carrier in one corner, Berta a denier in the
// other, everyone else untouched.
void Start(TCrowd& crowd, int persons, std::uint64_t seed);
// Re-seeds the lanes from (seed, step), as a run re-seeds before every step.
void Step(TCrowd& crowd, std::uint64_t seed, std::uint64_t step, TCounts& counts);

} // namespace reference
