#include "simulation/Simulation.h"
#include "runtime/Random.h"
#include <gtest/gtest.h>
TEST(MovePersonsTest, Smoke) { zirpax::TSimulation s; zirpax::TClockRandom r; zirpax::TStartValues v(1800,0,0,59,59); zirpax::StartConfiguration(s, v, r); zirpax::MovePersons(s, r); zirpax::UpdateStates(s); EXPECT_EQ(s.PersonCount, 1800); }
