#pragma once

#include "Model.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

namespace zirpax::fused {

// The tallies and states of a step while it runs, one entry per cell, indexed
// X * FieldSize + Y like the field. Why not count in the field itself: a cell there
// takes 8 bytes, and the field (28 KiB) with the person table (up to 59 KiB) overflows
// the processor's first-level cache, so tallies would often wait for the next level.
// These take 3 bytes a cell and stay there; the field is written once, front to back,
// at the end, in wide stores.
//
// The walk also notes every person's new cell, so that taking on the cell's state later
// is two loads instead of reading X and Y and working the index out again.
struct TScratch
{
    std::array<std::int16_t, FieldSize * FieldSize> Tallies; // |tally| <= MaxPersons
    std::array<char, FieldSize * FieldSize> States;
    std::array<std::uint16_t, MaxPersons> CellOf;
};
static_assert(MaxPersons <= INT16_MAX && FieldSize * FieldSize <= UINT16_MAX);

inline std::size_t CellIndex(const TPerson& p)
{
    assert(IsCoordinate(p.X) && IsCoordinate(p.Y));
    return static_cast<std::size_t>(p.X * FieldSize + p.Y);
}

} // namespace zirpax::fused
