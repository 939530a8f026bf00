#pragma once

#include "Model.h"

namespace zirpax {

// A cell of the field by its column X and row Y: a start position, as the window's boxes
// and the batch tool's options give it.
struct TCellPosition
{
    int X = 0;
    int Y = 0;

    friend bool operator==(const TCellPosition&, const TCellPosition&) = default;
};

// The start's defaults, in one place for the window's boxes, the batch tool's options
// and the help texts of both.

inline constexpr int DefaultPersons = 1800;
inline constexpr TCellPosition DefaultAnton{0, 0};
inline constexpr TCellPosition DefaultBerta{FieldSize - 1, FieldSize - 1};

} // namespace zirpax
