#pragma once

#include "Options.h"
#include "experiment/Experiment.h"
#include "plot/ExperimentPlot.h"
#include "plot/PlotData.h"
#include "sensitivity/IndicesOfRuns.h"

#include <atomic>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zirpax::batch {

// Everything the tool draws with Qt: the plots and the movie. It lives in a module of its
// own, loaded only when a picture is asked for, so that every other command starts
// without loading Qt. Tool and module are built together by one compiler, so C++ types
// cross; the version and the table's size guard against a module from another build.
struct TPictures
{
    static constexpr int CurrentVersion = 1;
    int Version = 0;
    std::size_t Size = 0; // sizeof(TPictures) as the module was built

    // The Qt application the plots' fonts need, and its end.
    void* (*StartApplication)() = nullptr;
    void (*EndApplication)(void* application) = nullptr;
    std::string (*RenderPlot)(const plot::TExperimentPlot& plot,
                              plot::TPlotFormat format) = nullptr;
    std::string (*RenderSensitivityPlot)(const experiment::TExperiment& e,
                                         std::span<const sensitivity::TSensitivityRow> rows,
                                         plot::TPlotFormat format) = nullptr;
    // Plays the movie's run again, with the draws it had in the experiment, as the window
    // would have shown it, handing the GIF's bytes to `write`; gives up between two steps
    // once `stop` is set; throws when a write fails.
    void (*RecordMovie)(const experiment::TExperiment& e, const TMovieOptions& movie,
                        const std::function<void(std::string_view)>& write,
                        const std::atomic<bool>* stop) = nullptr;
};

// The module's one entry point: its table, which lives as long as the program.
inline constexpr const char* PicturesEntryName = "zirpax_batch_pictures";
using TPicturesEntry = const TPictures*();

// The module's file name, found from the executable's folder: lib/zirpax/plugins/ beside
// bin/, both in the build tree and installed. ZIRPAX_BATCH_PICTURES names another file.
inline constexpr const char* PicturesFileName = "zirpax-batch-pictures.so";
std::string PicturesPath();

class EPicturesMissing : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The module, loaded the first time it is asked for and kept; throws EPicturesMissing,
// saying why, when it cannot be loaded or is not this build's.
const TPictures& Pictures();

// The Qt application for the lifetime of a command that draws a plot.
class TPicturesApplication
{
public:
    TPicturesApplication() : Application(Pictures().StartApplication()) {}
    ~TPicturesApplication() { Pictures().EndApplication(Application); }
    TPicturesApplication(const TPicturesApplication&) = delete;
    TPicturesApplication& operator=(const TPicturesApplication&) = delete;

private:
    void* Application;
};

} // namespace zirpax::batch
