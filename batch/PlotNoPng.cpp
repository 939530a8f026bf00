#include "Plot.h"

#include <stdexcept>

namespace zirpax::batch {

// Built without Qt: only SVG plots.
bool PngAvailable()
{
    return false;
}

std::string RenderPng(const TPlotData&)
{
    throw std::runtime_error("PNG pictures need a build with Qt; use .svg");
}

} // namespace zirpax::batch
