#pragma once

#include <cstdint>
#include <vector>

// The next `count` draws of a generator, wide enough that two sequences rarely agree by
// chance.
template <class R> std::vector<std::uint32_t> Draws(R& random, int count)
{
    std::vector<std::uint32_t> values;
    for (int i = 0; i < count; ++i)
        values.push_back(random.Random(1000000));
    return values;
}
