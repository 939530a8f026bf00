/*
 * Picks the picture format from a file name's ending.
 */
#include "PlotData.h"

#include <algorithm>
#include <cctype>

namespace zirpax::plot {

TPlotFormat PlotFormatOf(std::string_view path)
{
    const auto endsWith = [&](std::string_view suffix) {
        // Without this check the unsigned subtraction below would wrap for a short path and substr
        // would throw.
        if (path.size() < suffix.size())
            return false;
        const std::string_view tail = path.substr(path.size() - suffix.size());
        return std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) {
            // Only the path's character is lowered, so suffixes must be given in lower case.
            return std::tolower(static_cast<unsigned char>(a)) == b;
        });
    };
    if (endsWith(".svg"))
        return TPlotFormat::Svg;
    if (endsWith(".png"))
        return TPlotFormat::Png;
    return TPlotFormat::Unknown;
}

} // namespace zirpax::plot
