/*
 * Builds the running offsets that place each factor's coordinates in a point, rejecting unusable
 * factor lists first.
 */
#include "Factors.h"

#include <stdexcept>

namespace zirpax::sensitivity {

TFactorLayout::TFactorLayout(std::vector<TFactor> factors) : Items(std::move(factors))
{
    if (Items.empty())
        throw std::invalid_argument("a design needs at least one factor");
    // Coordinates of 1, 2 and 2 give offsets 0, 1, 3, 5.
    Offsets.push_back(0);
    for (const TFactor& factor : Items) {
        if (factor.Coordinates == 0)
            throw std::invalid_argument("factor " + factor.Name + " has no coordinates");
        Offsets.push_back(Offsets.back() + factor.Coordinates);
    }
}

} // namespace zirpax::sensitivity
