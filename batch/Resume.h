#pragma once

#include "Options.h"
#include "Outputs.h"
#include "experiment/Runner.h"
#include "tables/KeptRuns.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zirpax::batch {

// The command as --resume must find it again: the experiment (its seed only when given),
// the outputs and the movie; not the threads, which change no byte.
std::string CommandIdentity(const TBatchOptions& o);

// Where the finished runs are kept: next to the first output typed.
std::string KeptRunsPathOf(const TBatchOptions& o);

// The seed of the runs an interrupted run of this command kept, for --resume without
// --seed: that one goes on. Throws tables::EResumeError when they are another command's.
std::optional<std::uint64_t> KeptSeed(const TBatchOptions& o);

// Hands every finished run to the outputs and keeps it for --resume, with the rows the
// workers formatted and the outcome they worked out.
class TKeepingConsumer final : public experiment::TRunConsumer
{
public:
    TKeepingConsumer(TOutputs& outputs, tables::TKeptRuns* kept) : Outputs(outputs), Kept(kept) {}

    void Consume(const experiment::TRunResult& result) override;
    void Reached(const sensitivity::TRunningMoments& moments) override { Outputs.Reached(moments); }

private:
    TOutputs& Outputs;
    tables::TKeptRuns* Kept;
};

} // namespace zirpax::batch
