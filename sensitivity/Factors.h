#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace zirpax::sensitivity {

// One input that gets its own indices: a single coordinate (the number of persons) or a
// group of coordinates that vary together and get one index (a cell's x and y).
struct TFactor
{
    std::string Name;
    std::size_t Coordinates = 1;
};

// The factors in their order and where each one's coordinates lie in a design point:
// factor i owns the coordinates First(i) .. First(i) + Coordinates - 1, one factor after
// the other.
class TFactorLayout
{
public:
    // Throws std::invalid_argument for no factors or a factor of no coordinates.
    explicit TFactorLayout(std::vector<TFactor> factors);

    std::size_t Factors() const { return Items.size(); }
    std::size_t Coordinates() const { return Offsets.back(); }
    const TFactor& operator[](std::size_t factor) const { return Items[factor]; }
    std::size_t First(std::size_t factor) const { return Offsets[factor]; }
    std::span<const TFactor> All() const { return Items; }

private:
    std::vector<TFactor> Items;
    std::vector<std::size_t> Offsets; // one more than Items: the last is the total
};

} // namespace zirpax::sensitivity
