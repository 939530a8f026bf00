#pragma once

#include "Model.h"

namespace zirpax {

// The start's defaults, in one place for the window's boxes, the batch tool's options
// and the help texts of both.
struct TCellPosition
{
    int X = 0;
    int Y = 0;
};

inline constexpr int DefaultPersons = 1800;
inline constexpr TCellPosition DefaultAnton{0, 0};
inline constexpr TCellPosition DefaultBerta{FieldSize - 1, FieldSize - 1};

} // namespace zirpax
