#pragma once

namespace zirpax::batch {

// Plays the experiment, or the shard of it, that the options name; the exit code.
int PlayMain(int argc, const char* const* argv);

// `zirpax-batch merge`, argv[0] being "merge": the shards' tables into one process's
// outputs; the exit code.
int MergeMain(int argc, const char* const* argv);

} // namespace zirpax::batch
