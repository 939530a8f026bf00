#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <span>

namespace zirpax {

inline constexpr int FieldSize = 60;
inline constexpr int MaxPersons = 5000;
inline constexpr int MinPersons = 2; // a run needs Anton and Berta

// One letter per state, shared by persons and cells.
inline constexpr char StateCarrier = 'g';   // carries the rumour, counts +1
inline constexpr char StateDenier = 'd';    // spreads the denial, counts -1
inline constexpr char StatePassive = 'b';   // met Berta before the rumour did; counts 0
inline constexpr char StateUntouched = 'n'; // counts 0

struct TPerson
{
    std::int32_t X = 0;
    std::int32_t Y = 0;
    char State = 0;
};

struct TCell
{
    char State = 0;
    std::int32_t Tally = 0; // carriers minus deniers standing here
};

// The person table is numbered 1..MaxPersons: with N persons, entry N is Anton and
// entry N-1 is Berta, so the roles move with N and there is no entry 0. On a cache
// line's start, so that the step's 32-byte loads and stores of persons never straddle
// two lines: from wherever the allocator put it, the step took a fifth longer.
class alignas(64) TPersonTable
{
public:
    TPerson& operator[](int k)
    {
        assert(k >= 1 && k <= MaxPersons);
        return Entries[static_cast<std::size_t>(k - 1)];
    }
    const TPerson& operator[](int k) const
    {
        assert(k >= 1 && k <= MaxPersons);
        return Entries[static_cast<std::size_t>(k - 1)];
    }

    // Entries 1..count as one contiguous range, for the hot loops.
    std::span<TPerson> First(int count)
    {
        assert(count >= 0 && count <= MaxPersons);
        return std::span<TPerson>(Entries).first(static_cast<std::size_t>(count));
    }
    std::span<const TPerson> First(int count) const
    {
        assert(count >= 0 && count <= MaxPersons);
        return std::span<const TPerson>(Entries).first(static_cast<std::size_t>(count));
    }

private:
    std::array<TPerson, MaxPersons> Entries{};
};

// Indexed [X][Y]; all Y of one X lie together.
using TField = std::array<std::array<TCell, FieldSize>, FieldSize>;

// The whole state of the simulation. The program keeps one for its whole run; it is
// all zero at first, and nothing in it is ever allocated or freed.
struct TSimulation
{
    TPersonTable Persons;
    TField Field{};
    std::int32_t PersonCount = 0;
    std::uint16_t StepCount = 0; // wraps from 65535 to 0
    bool BertaReached = false;
};

inline bool IsCoordinate(int v)
{
    return v >= 0 && v < FieldSize;
}

// A run needs Anton and Berta; before the first start there is none (PersonCount 0).
inline bool HasRun(const TSimulation& s)
{
    return s.PersonCount >= MinPersons && s.PersonCount <= MaxPersons;
}

// Everyone but Anton and Berta: persons 1..N-2 of a run of N.
inline constexpr int OrdinaryCount(int persons)
{
    return persons >= MinPersons ? persons - 2 : 0;
}

// How many table entries take part in a step: all N of a run, or none.
inline int RunSize(const TSimulation& s)
{
    return HasRun(s) ? s.PersonCount : 0;
}

inline TPerson& Anton(TSimulation& s)
{
    return s.Persons[s.PersonCount];
}
inline const TPerson& Anton(const TSimulation& s)
{
    return s.Persons[s.PersonCount];
}
inline TPerson& Berta(TSimulation& s)
{
    return s.Persons[s.PersonCount - 1];
}
inline const TPerson& Berta(const TSimulation& s)
{
    return s.Persons[s.PersonCount - 1];
}

inline TCell& CellOf(TSimulation& s, const TPerson& p)
{
    return s.Field[p.X][p.Y];
}
inline const TCell& CellOf(const TSimulation& s, const TPerson& p)
{
    return s.Field[p.X][p.Y];
}

} // namespace zirpax
