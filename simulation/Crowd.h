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

// The five moves of the walk, numbered: staying, X + 1, X - 1, Y + 1, Y - 1.
inline constexpr std::array<int, 5> MoveDX{0, +1, -1, 0, 0}, MoveDY{0, 0, 0, +1, -1};
inline constexpr std::size_t Moves = MoveDX.size();
constexpr std::uint32_t MoveCode(int dx, int dy)
{
    for (std::size_t c = 0; c < Moves; ++c)
        if (MoveDX[c] == dx && MoveDY[c] == dy)
            return static_cast<std::uint32_t>(c);
    throw "not a move of the walk";
}

// Once the ordinary persons' states are their cells', the walk does not count each
// person on its new cell by its state, which would first need its old cell's letter.
// It counts the persons leaving each cell by each move instead, one byte for each
// (cell, move), in five planes of the cells; a sweep over the field then sums what
// arrives at every cell from its neighbours, the tally by the sign of each neighbour's
// state, and classifies the cell, 32 cells at a time in bytes. A person is then one
// byte incremented, no state looked up. Each plane has rows of zeros before and after
// it, so a cell on the field's edge reads nothing from beyond; a move never leaves the
// field, so the arrivals read across a row's end are zero too.
inline constexpr std::size_t SweptAtOnce = 32; // cells, a byte each
inline constexpr std::size_t FlowPad = 96;     // a row, and a sweep's reach past the end
inline constexpr std::size_t FlowStride = Cells + FlowPad;
inline constexpr std::size_t FlowBytes = (FlowPad + Moves * FlowStride + 63) / 64 * 64;
constexpr std::size_t FlowSlot(std::uint32_t code, std::size_t cell)
{
    return FlowPad + code * FlowStride + cell;
}
// Cells to the next multiple of a sweep: the tables a sweep writes are this long.
inline constexpr std::size_t SweptCells = (Cells + SweptAtOnce - 1) / SweptAtOnce * SweptAtOnce;
// The crowd counts by moves only while no cell holds more persons than this: then at
// most five times as many arrive at a cell, with Anton and Berta at most 127, and every
// count and tally of the sweep fits a signed byte.
inline constexpr std::uint32_t MostOnACellForFlows = 25;
static_assert(Moves * MostOnACellForFlows + 2 <= 127);

// A position as the step keeps it: X in the low half of a word, Y in the high half.
// Side by side in vector lanes, both borders and the cell come out of a few 16-bit
// operations, and a move is one 16-bit addition.
inline constexpr std::uint32_t PackedPosition(int x, int y)
{
    return static_cast<std::uint32_t>(x) | static_cast<std::uint32_t>(y) << 16;
}
inline constexpr int PackedX(std::uint32_t xy)
{
    return static_cast<int>(xy & 0xFFFFu);
}
inline constexpr int PackedY(std::uint32_t xy)
{
    return static_cast<int>(xy >> 16);
}
inline constexpr std::size_t CellIndex(int x, int y)
{
    return static_cast<std::size_t>(x * FieldSize + y);
}
inline constexpr std::size_t PackedCell(std::uint32_t xy)
{
    return CellIndex(PackedX(xy), PackedY(xy));
}

// A run as the step works on it. The persons' positions lie in an array of their own,
// a word each, so a group of persons is one vector load and store. An ordinary person's
// state is always its cell's after the step before, so once the crowd has stepped it is
// not kept per person at all: the walk reads it from the letters of the cells, where
// the person stood (a table of 3.6 KB that stays in the first-level cache). Only the
// first step after Load, whose states may be anyone's, reads them from the persons.
//
// The window's person table and field stay as the rules describe them: Load takes a
// run from them and Store puts it back, so the window, the batch tool and the tests
// see the same simulation whichever way it stepped.
struct TCrowd
{
    alignas(64) std::array<std::uint32_t, MaxPersons> Position;
    // The persons' letters as loaded. Anton's and Berta's never change, and only they
    // are read once StatesByCell.
    alignas(64) std::array<char, MaxPersons> PersonState;
    // Each cell's count as a word, while the states are the persons' own.
    alignas(64) std::array<std::uint32_t, Cells> Counts;
    // Every cell's letter after the last step, a byte each.
    alignas(64) std::array<char, SweptCells> States;

    // Once StatesByCell: the persons leaving each cell by each move; Anton and Berta,
    // who keep their states, on their new cells apart; and what the sweep found
    // arrived at each cell.
    alignas(64) std::array<std::uint8_t, FlowBytes> Flows;
    alignas(64) std::array<std::uint8_t, SweptCells> ExtraPersons;
    alignas(64) std::array<std::int8_t, SweptCells> ExtraTally;
    alignas(64) std::array<std::uint8_t, SweptCells> ArrivedPersons;
    alignas(64) std::array<std::int8_t, SweptCells> ArrivedTally;
    // The sign of each cell's state (+1 carrier, -1 denier, 0 other) after the last
    // step and after this one, taking turns: the sweep reads the one while it writes
    // the other. Rows of zeros around each.
    alignas(64) std::array<std::array<std::int8_t, FlowPad + Cells + FlowPad>, 2> Signs;
    std::size_t SignsNow = 0;

    // For each person of the block being walked, where it is counted (its new cell,
    // or its slot among the flows) and, while the states are the persons' own, what it
    // adds there: read back one person at a time, after the group's vector work.
    alignas(64) std::array<std::uint32_t, WalkedAtOnce> NotedAt;
    alignas(64) std::array<std::uint32_t, WalkedAtOnce> NotedAdd;

    int PersonCount = 0;
    std::uint16_t StepCount = 0;
    bool BertaReached = false;
    // Whether the crowd has stepped since Load; whether the ordinary persons' states
    // are their cells' (after every step but one that left more than
    // MostOnACellForFlows persons on a cell: then they are written per person again);
    // and whether the last step counted by moves.
    bool Stepped = false;
    bool StatesByCell = false;
    bool CountedByMoves = false;
    // Whether the flows are all zero: once cleared after Load, each sweep clears what
    // it read, which is every flow a walk can have counted.
    bool FlowsClear = false;

    void Count(char state, std::size_t cell)
    {
        Counts[cell] += AddOfState[static_cast<unsigned char>(state)];
    }
    // A cell's tally and persons after the step's count.
    std::int32_t Tally(std::size_t cell) const
    {
        return CountedByMoves ? ArrivedTally[cell] : static_cast<std::int16_t>(Counts[cell] >> 16);
    }
    std::uint32_t Persons(std::size_t cell) const
    {
        return CountedByMoves ? ArrivedPersons[cell] : Counts[cell] & 0xFFFFu;
    }
    // The signs after the last step, with the rows around them: cell i at FlowPad + i.
    const std::int8_t* SignsBefore() const { return Signs[SignsNow].data(); }
    std::int8_t* SignsAfter() { return Signs[1 - SignsNow].data(); }

    // The run of `s`: its persons, counter and flag. The field is not read; every step
    // writes it anew.
    void Load(const TSimulation& s);
    // The run back into `s` as the step left it: the persons, the counter, the flag,
    // and the field once the crowd has stepped since Load (before, `s` keeps its own).
    void Store(TSimulation& s) const;
};

} // namespace zirpax::fused
