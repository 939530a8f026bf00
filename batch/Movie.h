#pragma once

#include "Options.h"
#include "tables/OutputFile.h"

#include <atomic>

namespace zirpax::batch {

// Plays run `movie.Run` of the configuration again, with the draws it had in the
// experiment, and writes it to `file` as the window would have shown it. Gives up
// between two steps once `stop` is set, and then returns false; throws when a write
// fails.
bool RecordMovie(const experiment::TConfiguration& c, std::uint64_t seed,
                 const TMovieOptions& movie, tables::TOutputFile& file,
                 const std::atomic<bool>* stop);

} // namespace zirpax::batch
