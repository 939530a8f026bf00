#pragma once

#include "Model.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

namespace zirpax::fused {

inline constexpr std::size_t Cells = FieldSize * FieldSize;
// The most persons the walk takes from one block of draws at once.
inline constexpr std::size_t PlacesAtOnce = 256;

// What a person adds to its cell's count: its kind, one of three planes of counts.
enum TKind : std::uint8_t
{
    KindCarrier,
    KindDenier,
    KindOther, // passive or untouched: counts 0, but is on the cell
    Kinds
};

inline constexpr auto KindOfState = [] {
    std::array<std::uint8_t, 256> kind{};
    kind.fill(KindOther);
    kind[static_cast<unsigned char>(StateCarrier)] = KindCarrier;
    kind[static_cast<unsigned char>(StateDenier)] = KindDenier;
    return kind;
}();

// The counts of a step while it runs, one entry per cell, indexed X * FieldSize + Y
// like the field. Why not count in the field itself: a cell there takes 8 bytes, and
// the field (28 KiB) with the person table (up to 59 KiB) overflows the processor's
// first-level cache, so tallies would often wait for the next level. These stay there;
// the field is written once, front to back, at the end, in wide stores, and the persons
// take their states from it.
//
// The walk counts persons by kind, each person one increment of plane Kind at its cell,
// rather than adding +1, -1 or 0 to one tally: the walk notes the place to increment
// for each person of a group and then increments them from memory, two instructions a
// person. The tally is carriers minus deniers; all three planes together say how many
// persons stand on a cell, from which the counts of the states taken come out per
// cell instead of per person.
//
// The walk also notes every person's new cell, so that taking on the cell's state later
// is two loads instead of reading X and Y and working the index out again; in 32 bits,
// as the walk's lanes hold them, so a group's cells are one store.
struct TScratch
{
    alignas(64) std::array<std::uint16_t, Kinds * Cells> Occupants; // plane * Cells + cell
    alignas(64) std::array<std::uint32_t, MaxPersons> CellOf;
    alignas(64) std::array<std::uint32_t, PlacesAtOnce> Places; // of the block being walked
    // Every cell's state letter once more, a byte each, for the persons to take: a table
    // this small stays in the first-level cache while the persons go by, where the
    // field's 8-byte cells would not. Four bytes past the end, as a gather reads four.
    alignas(64) std::array<char, Cells + 4> States;

    std::uint16_t& Occupant(TKind kind, std::size_t cell) { return Occupants[kind * Cells + cell]; }
    std::int32_t Tally(std::size_t cell) const
    {
        return std::int32_t{Occupants[KindCarrier * Cells + cell]} -
               Occupants[KindDenier * Cells + cell];
    }
};
static_assert(MaxPersons <= INT16_MAX && Kinds * Cells <= UINT16_MAX);

inline std::size_t CellIndex(const TPerson& p)
{
    assert(IsCoordinate(p.X) && IsCoordinate(p.Y));
    return static_cast<std::size_t>(p.X * FieldSize + p.Y);
}

} // namespace zirpax::fused
