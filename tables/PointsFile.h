#pragma once

#include "simulation/StartConfiguration.h"

#include <string>
#include <string_view>
#include <vector>

namespace zirpax::tables {

// The columns a points file (--points FILE.csv) must name in its header, in any order;
// other columns are ignored, so that a design's table made elsewhere, or a summary,
// feeds in as it is.
inline constexpr std::string_view PointsColumns = "persons,anton_x,anton_y,berta_x,berta_y";

// The configurations of a points file, one a row in its order: a header, then rows of
// as many cells (a cell may stand in double quotes; blank lines and a CR before a line's
// end are passed over), plain or gzip. Every number goes through runtime/Decimal.h and is
// held to its option's range. Throws experiment::EValueFault naming the file, the line
// and the column.
std::vector<TStartValues> ReadPointsFile(const std::string& path);
// The same of a file's text already read; `path` names it in messages.
std::vector<TStartValues> ReadPointsText(std::string_view text, const std::string& path);

} // namespace zirpax::tables
