/*
 * Replays a single run in a simulation of its own while a recorder watches and passes the movie to
 * the caller's write function.
 */
#include "MovieReplay.h"

#include "experiment/Run.h"
#include "view/RunMovie.h"

#include <memory>
#include <vector>

namespace zirpax::batch {

void RecordMovie(const experiment::TExperiment& e, const TMovieOptions& movie,
                 const std::function<void(std::string_view)>& write, const std::atomic<bool>* stop)
{
    const auto s = std::make_unique<TSimulation>();
    std::vector<experiment::TStepCounts> steps;
    view::TRunMovie recording(write, movie.Every, movie.DelayMs);
    // Configuration 0 is the only one, as CheckMovie refuses a sweep. A replay that was stopped is
    // left without its ending.
    if (experiment::PlayRun(*s, e.Configuration(0), e.Seed, movie.Run, steps, stop, recording))
        recording.Finish();
}

} // namespace zirpax::batch
