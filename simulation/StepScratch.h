#pragma once

#include "Model.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

namespace zirpax::fused {

inline constexpr std::size_t Cells = FieldSize * FieldSize;
// The most persons the walk takes from one block of draws at once.
inline constexpr std::size_t WalkedAtOnce = 256;

// A cell's count is one 32-bit word: the persons standing on it in the low half, its
// tally (carriers minus deniers) in the high half, modulo 2^16. A person adds one word
// to its cell by its state, carrier, denier or any other, so one addition counts it on
// both. No count of persons reaches 2^16, so the low half never carries into the high.
inline constexpr std::uint32_t AddOfCarrier = 0x0001'0001u;
inline constexpr std::uint32_t AddOfDenier = 0xFFFF'0001u; // -1 in the high half
inline constexpr std::uint32_t AddOfOther = 0x0000'0001u;  // passive or untouched
static_assert(MaxPersons < 0x8000);

inline constexpr auto AddOfState = [] {
    std::array<std::uint32_t, 256> add{};
    add.fill(AddOfOther);
    add[static_cast<unsigned char>(StateCarrier)] = AddOfCarrier;
    add[static_cast<unsigned char>(StateDenier)] = AddOfDenier;
    return add;
}();

// The counts of a step while it runs, one word per cell, indexed X * FieldSize + Y like
// the field. Why not count in the field itself: a cell there takes 8 bytes, and the
// field (28 KiB) with the person table (up to 59 KiB) overflows the processor's
// first-level cache, so tallies would often wait for the next level. These (14 KiB)
// stay there; the field is written once, front to back, at the end, in wide stores.
//
// The walk notes for each person of a group what it adds and adds the group's words
// into the counts from memory two groups later, three instructions a person. Words of
// 32 bits, as
// narrower stores to scattered places take half as long again on this processor; one
// word for both counts, so that a person is one addition. The persons on a cell and its
// tally give the counts of the states taken per cell instead of per person.
//
// The walk also notes every person's new cell, so that taking on the cell's state later
// is two loads instead of reading X and Y and working the index out again; in 32 bits,
// as the walk's lanes hold them, so a group's cells are one store.
struct TScratch
{
    alignas(64) std::array<std::uint32_t, Cells> Counts;
    alignas(64) std::array<std::uint32_t, MaxPersons> CellOf;
    alignas(64) std::array<std::uint32_t, WalkedAtOnce> Adds; // of the block being walked
    // Every cell's state letter once more, a byte each, for the persons to take: a table
    // this small stays in the first-level cache while the persons go by, where the
    // field's 8-byte cells would not. Four bytes past the end, as a gather reads four.
    alignas(64) std::array<char, Cells + 4> States;

    void Count(char state, std::size_t cell)
    {
        Counts[cell] += AddOfState[static_cast<unsigned char>(state)];
    }
    std::int32_t Tally(std::size_t cell) const
    {
        return static_cast<std::int16_t>(Counts[cell] >> 16);
    }
    std::uint32_t Persons(std::size_t cell) const { return Counts[cell] & 0xFFFFu; }
};

inline std::size_t CellIndex(const TPerson& p)
{
    assert(IsCoordinate(p.X) && IsCoordinate(p.Y));
    return static_cast<std::size_t>(p.X * FieldSize + p.Y);
}

} // namespace zirpax::fused
