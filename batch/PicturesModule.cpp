// The module the tool loads for its pictures (Pictures.h): the plots of plot/ and the
// movie of view/, all the Qt the tool uses.
#include "MovieReplay.h"
#include "Pictures.h"
#include "QtStart.h"
#include "plot/Plot.h"
#include "plot/SensitivityPlot.h"
#include "view/GifMovie.h"

namespace zirpax::batch {

static_assert(MaxMovieDelayMs == view::TGifMovie::MaxDelayMs,
              "the tool's bound on --movie-delay is the GIF's");

namespace {

void* StartApplication()
{
    return new TQtApplication;
}

void EndApplication(void* application)
{
    delete static_cast<TQtApplication*>(application);
}

std::string RenderSensitivityPlot(const experiment::TExperiment& e,
                                  std::span<const sensitivity::TSensitivityRow> rows,
                                  plot::TPlotFormat format)
{
    return plot::RenderSensitivityPlot(plot::SensitivityPlotData(e, rows), format);
}

const TPictures Table{
    TPictures::CurrentVersion,  sizeof(TPictures),     StartApplication, EndApplication,
    plot::RenderExperimentPlot, RenderSensitivityPlot, RecordMovie};

} // namespace

} // namespace zirpax::batch

extern "C" __attribute__((visibility("default"))) const zirpax::batch::TPictures*
zirpax_batch_pictures()
{
    return &zirpax::batch::Table;
}
