#pragma once

#include <string>
#include <string_view>

namespace zirpax::tables {

// A hidden temporary next to an output, ".NAME.zirpax-XXXXXX", held under an exclusive
// flock for as long as it lives, so that a later run can tell a killed run's leftovers
// (no process holds them) from a living run's (locked).
struct TTemporary
{
    std::string Path;
    int Fd = -1; // holds the lock; closing it lets the lock go
};

// The folder a temporary for `target` goes in: its parent, "." for a bare name.
std::string FolderOf(const std::string& target);

// Creates and locks a temporary for `target` in `folder`. A name too long for the
// folder is shortened, keeping its start and the recognisable end. Returns Fd -1 and
// sets errno on failure.
TTemporary MakeTemporary(const std::string& folder, std::string_view targetName);

// Whether a name in a folder is one of our temporaries.
bool IsTemporaryName(std::string_view name);

// Removes the temporaries in `folder` that belong to this user and that no living
// process holds. A locked one is never touched; anything that fails is left alone.
void RemoveStaleTemporaries(const std::string& folder);

} // namespace zirpax::tables
