#include "MovieReplay.h"

#include "Interrupts.h"
#include "experiment/Run.h"
#include "view/RunMovie.h"

#include <memory>
#include <string_view>
#include <vector>

namespace zirpax::batch {

void RecordMovie(const experiment::TExperiment& e, const TMovieOptions& movie,
                 tables::TOutputFile& file)
{
    const auto s = std::make_unique<TSimulation>();
    std::vector<experiment::TStepCounts> steps;
    view::TRunMovie recording([&file](std::string_view bytes) { file.Write(bytes); }, movie.Every,
                              movie.DelayMs);
    if (experiment::PlayRun(*s, e.Configuration(0), e.Seed, movie.Run, steps, &InterruptFlag(),
                            recording))
        recording.Finish();
}

} // namespace zirpax::batch
