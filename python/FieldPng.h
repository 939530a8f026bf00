#pragma once

#include "simulation/Model.h"

#include <string>

namespace zirpax::python {

// The field as the window shows it, as PNG bytes: the start picture (Anton's and Berta's
// cells on a white field) before the first step, as the start command paints it, and
// every cell in its state's colour after a step, as the step command paints it.
std::string FieldPng(const TSimulation& s, bool stepped);

} // namespace zirpax::python
