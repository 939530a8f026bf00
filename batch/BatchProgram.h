#pragma once

#include "ExitCodes.h"

namespace zirpax::batch {

// The whole tool: reads the options, opens every output, plays the runs and writes the
// results. Messages go to standard error, each on one line starting with the name.
int BatchMain(int argc, const char* const* argv);

} // namespace zirpax::batch
