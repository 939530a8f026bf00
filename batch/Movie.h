#pragma once

#include "Experiment.h"
#include "Options.h"
#include "OutputFile.h"

#include <atomic>

namespace zirpax::batch {

// Plays run `movie.Run` of the experiment again, with the draws it had in the
// experiment, and writes it to `file` as the window would have shown it. Gives up
// between two steps once `stop` is set, and then returns false; throws when a write
// fails.
bool RecordMovie(const TExperiment& e, const TMovieOptions& movie, TOutputFile& file,
                 const std::atomic<bool>* stop);

} // namespace zirpax::batch
