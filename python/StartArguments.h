#pragma once

#include "simulation/Defaults.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zirpax::python {

// A value of the module's that is not a whole number or is out of its range. The message
// names the keyword, then gives the batch tool's reason for the same value of its option,
// so that a notebook and the command line refuse alike.
class EArgumentFault : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// The readers take a Python integer's decimal text (its str(), "-3" for a negative one),
// read through the one decimal reader.
//
// A number of persons, MinPersons..MaxPersons: one person makes no run.
int ReadPersonsText(std::string_view keyword, std::string_view text);
// A cell of the field from its two coordinates, each 0..FieldSize-1.
TCellPosition ReadCellText(std::string_view keyword, std::string_view x, std::string_view y);
// A seed, a run number or a count of steps: 0..2^64-1, read as the command line reads a
// seed.
std::uint64_t ReadWholeText(std::string_view keyword, std::string_view text);

} // namespace zirpax::python
