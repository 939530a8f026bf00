#include "Movie.h"

#include "simulation/Simulation.h"
#include "view/RunMovie.h"

#include <memory>
#include <vector>

namespace zirpax::batch {

namespace {

class TMovieWatcher final : public TRunWatcher
{
public:
    TMovieWatcher(const TMovieOptions& movie, TOutputFile& file)
        : Movie([&file](std::string_view bytes) { file.Write(bytes); }, movie.Every, movie.DelayMs)
    {
    }

    void Started(const TSimulation& s) override { Movie.Started(s); }
    void Stepped(const TSimulation& s) override { Movie.Stepped(s); }
    void Finish() { Movie.Finish(); }

private:
    view::TRunMovie Movie;
};

} // namespace

bool RecordMovie(const TExperiment& e, const TMovieOptions& movie, TOutputFile& file,
                 const std::atomic<bool>* stop)
{
    const auto s = std::make_unique<TSimulation>();
    std::vector<TStepCounts> steps;
    TMovieWatcher watcher(movie, file);
    if (!ExecuteRun(*s, e, movie.Run, steps, stop, &watcher))
        return false;
    watcher.Finish();
    return true;
}

} // namespace zirpax::batch
