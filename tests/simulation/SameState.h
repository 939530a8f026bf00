#pragma once

#include "simulation/Model.h"

#include <array>

#include <gtest/gtest.h>

// Whether two states agree in every table entry, cell and counter; stops at the first
// difference, so a failure names one counter, person or cell.
inline void ExpectSameState(const zirpax::TSimulation& a, const zirpax::TSimulation& b)
{
    using namespace zirpax;
    ASSERT_EQ(a.PersonCount, b.PersonCount);
    ASSERT_EQ(a.StepCount, b.StepCount);
    ASSERT_EQ(a.BertaReached, b.BertaReached);
    for (int k = 1; k <= MaxPersons; ++k) {
        const TPerson& p = a.Persons[k];
        const TPerson& q = b.Persons[k];
        ASSERT_EQ((std::array{p.X, p.Y, int(p.State)}), (std::array{q.X, q.Y, int(q.State)}))
            << "person " << k;
    }
    for (int X = 0; X < FieldSize; ++X)
        for (int Y = 0; Y < FieldSize; ++Y) {
            const TCell& c = a.Field[X][Y];
            const TCell& d = b.Field[X][Y];
            ASSERT_EQ((std::array{int(c.State), c.Tally}), (std::array{int(d.State), d.Tally}))
                << "cell " << X << "," << Y;
        }
}
