#pragma once

#include "Model.h"
#include "RandomSource.h"

namespace zirpax {

// The five numbers a run starts from, known in full before anything is written.
struct TStartValues
{
    TStartValues(int count, int antonX, int antonY, int bertaX, int bertaY)
        : PersonCount(count), AntonX(antonX), AntonY(antonY), BertaX(bertaX), BertaY(bertaY)
    {
    }

    int PersonCount; // MinPersons..MaxPersons
    int AntonX;      // each coordinate 0..FieldSize-1
    int AntonY;
    int BertaX;
    int BertaY;
};

// The first three stages: count and reset, then Anton, then Berta. Every value is
// checked before the first write: one out of range throws std::out_of_range and
// leaves the simulation as it was.
void StartRun(TSimulation& s, const TStartValues& values);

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

// A new run from the five values: all of it, or (for a value out of range) none.
template <RandomSource R>
void StartConfiguration(TSimulation& s, const TStartValues& values, R& random)
{
    StartRun(s, values);
    ScatterPersons(s, random);
}

} // namespace zirpax
