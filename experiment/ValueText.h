#pragma once

#include "Experiment.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zirpax::experiment {

// A value that does not read; the message says why, in lower case, without the
// option's name, which the caller puts in front.
class EValueFault : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The parts of `text` between the separators, empty ones included.
std::vector<std::string_view> Split(std::string_view text, char separator);

// The readers of every structured value, each parsing its text once. All numbers go
// through runtime/Decimal.h: decimal digits only, leading zeros decimal, overflow
// refused.
//
// A whole number in low..high.
std::uint64_t ReadWhole(std::string_view text, std::uint64_t low, std::uint64_t high);
// A number of persons N, or the inclusive range FROM:TO:STEP: FROM, FROM+STEP, ... up
// to TO.
std::vector<int> ReadPersons(std::string_view text);
// A cell X,Y of the field.
TCellPosition ReadCell(std::string_view text);
// For a design: a number of persons N, or the inclusive range FROM:TO, which gives its
// two ends (one value when FROM equals TO).
std::vector<int> ReadPersonsRange(std::string_view text);
// For a design: a cell X,Y, or the rectangle X1,Y1:X2,Y2 of the cells from its low
// corner X1,Y1 to its high corner X2,Y2, which gives the two corners (one cell when they
// are the same).
std::vector<TCellPosition> ReadCellRange(std::string_view text);
// A design KIND:N, lhs or sobol, with N points (lhs) or N base rows (sobol).
sensitivity::TDesign ReadDesign(std::string_view text);
// The text of a design, as ReadDesign reads it.
std::string DesignText(const sensitivity::TDesign& design);
// Part I of K, I counted from 0, as a job array numbers its tasks.
TShard ReadShard(std::string_view text);
// A seed, 0..2^64-1, read as the window reads its own.
std::uint64_t ReadSeed(std::string_view text);

// An outcome and a precision OUTCOME:P%, P a whole percent 1..100.
TPrecision ReadPrecision(std::string_view text);

} // namespace zirpax::experiment
