#pragma once

#include "Options.h"
#include "experiment/Experiment.h"

#include <atomic>
#include <functional>
#include <string_view>

namespace zirpax::batch {

// Plays the movie's run again, with the draws it had in the experiment, as the window
// would have shown it; the workers had every core meanwhile. Gives up between two steps
// once `stop` is set; throws when a write fails.
void RecordMovie(const experiment::TExperiment& e, const TMovieOptions& movie,
                 const std::function<void(std::string_view)>& write, const std::atomic<bool>* stop);

} // namespace zirpax::batch
