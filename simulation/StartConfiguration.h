#pragma once

#include "Model.h"
#include "RandomSource.h"

namespace zirpax {

// Where a start configuration gets its five numbers. Each is asked for just before
// the write that uses it, so a source that throws (a box that holds no number) stops
// the start there and leaves every earlier write in effect.
class TStartInput
{
public:
    virtual ~TStartInput() = default;
    virtual int PersonCount() = 0; // 2..MaxPersons
    virtual int AntonX() = 0;      // each coordinate 0..FieldSize-1
    virtual int AntonY() = 0;
    virtual int BertaX() = 0;
    virtual int BertaY() = 0;
};

// Five numbers known in advance.
class TStartValues final : public TStartInput
{
public:
    TStartValues(int count, int antonX, int antonY, int bertaX, int bertaY)
        : Count(count), AX(antonX), AY(antonY), BX(bertaX), BY(bertaY)
    {
    }
    int PersonCount() override { return Count; }
    int AntonX() override { return AX; }
    int AntonY() override { return AY; }
    int BertaX() override { return BX; }
    int BertaY() override { return BY; }

private:
    int Count, AX, AY, BX, BY;
};

// The first three stages: count and reset, then Anton, then Berta, each value read
// just before it is written. A value out of range throws std::out_of_range before it
// is written, so nothing lands outside the tables.
void StartRun(TSimulation& s, TStartInput& input);

// The last stage: re-seed, then give persons 1..N-2 a random cell, X before Y, and
// the state "untouched".
template <RandomSource R> void ScatterPersons(TSimulation& s, R& random)
{
    random.Randomize();
    for (TPerson& p : s.Persons.First(HasRun(s) ? OrdinaryCount(s.PersonCount) : 0)) {
        p.X = static_cast<std::int32_t>(random.Random(FieldSize));
        p.Y = static_cast<std::int32_t>(random.Random(FieldSize));
        p.State = StateUntouched;
    }
}

template <RandomSource R> void StartConfiguration(TSimulation& s, TStartInput& input, R& random)
{
    StartRun(s, input);
    ScatterPersons(s, random);
}

} // namespace zirpax
