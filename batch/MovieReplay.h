#pragma once

#include "Options.h"
#include "experiment/Experiment.h"
#include "tables/OutputFile.h"

namespace zirpax::batch {

// Plays the movie's run again, with the draws it had in the experiment, as the window
// would have shown it; the workers had every core meanwhile. Gives up between two steps
// on an interrupt; throws when a write fails.
void RecordMovie(const experiment::TExperiment& e, const TMovieOptions& movie,
                 tables::TOutputFile& file);

} // namespace zirpax::batch
