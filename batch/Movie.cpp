/*
 * Replays one run with a recording as its watcher and passes the bytes the recording produces on
 * to the output file.
 */
#include "Movie.h"

#include "experiment/Run.h"
#include "view/RunMovie.h"

#include <memory>
#include <vector>

namespace zirpax::batch {

bool RecordMovie(const experiment::TConfiguration& c, std::uint64_t seed,
                 const TMovieOptions& movie, tables::TOutputFile& file,
                 const std::atomic<bool>* stop)
{
    const auto s = std::make_unique<TSimulation>();
    std::vector<experiment::TStepCounts> steps;
    view::TRunMovie recording([&file](std::string_view bytes) { file.Write(bytes); }, movie.Every,
                              movie.DelayMs);
    if (!experiment::PlayRun(*s, c, seed, movie.Run, steps, stop, recording))
        return false;
    // Reached only when the run was played out; a stopped run returns above with the recording
    // unfinished.
    recording.Finish();
    return true;
}

} // namespace zirpax::batch
