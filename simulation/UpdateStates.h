#pragma once

#include "Model.h"

namespace zirpax {

// The second half of a step: every cell tallies carriers (+1) and deniers (-1) on it,
// the rumour may reach Berta, every cell takes a state from its tally, and every
// ordinary person takes on the state of its cell. Anton and Berta keep theirs.
//
// Without a run (fewer than two persons) there is no Berta: nobody counts and every
// cell becomes "untouched".
void UpdateStates(TSimulation& s);

} // namespace zirpax
