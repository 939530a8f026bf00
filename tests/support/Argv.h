#pragma once

#include <string>
#include <vector>

// The null-ended vector of pointers a new process takes for its arguments or its
// environment, pointing into `strings`, which must outlive it.
inline std::vector<char*> PointersInto(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}
