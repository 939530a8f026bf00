#pragma once

#include "GzipWriter.h"
#include "experiment/Runner.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace zirpax::tables {

// Kept runs that belong to another command or version; one line naming --resume.
class EResumeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The runs a play has finished, kept next to its first output while it works, so that
// the same command with --resume goes on after any interruption, a kill or a power loss
// included, without playing them again. Each run is the rows its table keeps and its
// outcomes, as much as the outputs need, in a gzip file flushed to the disk several
// times a second; a run cut off by a kill is not read back.
class TKeptRuns
{
public:
    // `identity`: the command and version the runs belong to, one line; `rows`,
    // `outcomes`: what each run keeps.
    TKeptRuns(std::string path, std::string identity, bool rows, bool outcomes);
    ~TKeptRuns();
    TKeptRuns(const TKeptRuns&) = delete;
    TKeptRuns& operator=(const TKeptRuns&) = delete;

    // The seed of the kept runs, when there are any; throws EResumeError when they
    // belong to another command or version.
    std::optional<std::uint64_t> KeptSeed() const;

    // Starts the kept file anew beside the old one, copies the old one's complete runs
    // into it, handing each to `replay` in pair order from `first` on, and puts it in
    // the old one's place. Returns the runs replayed.
    // `first`..`end`: the pairs the command plays.
    std::uint64_t Start(std::uint64_t seed, bool resume, std::uint64_t first, std::uint64_t end,
                        const std::function<void(const experiment::TRunResult&)>& replay,
                        const experiment::TExperiment& e);

    // How many complete runs of the pairs `first`..`end` the kept file holds for
    // --resume, reading it without a change; 0 when there is none.
    std::uint64_t Count(std::uint64_t first, std::uint64_t end,
                        const experiment::TExperiment& e) const;

    // Keeps a finished run: `rows` as its table keeps them.
    void Add(const experiment::TRunResult& result, const std::string& rows,
             const std::optional<experiment::TRunOutcome>& outcome);

    // Flushed and closed, left for --resume.
    void Close();
    // Closed and removed: the outputs are in place, or the command failed.
    void Remove();

    const std::string& Path() const { return FilePath; }

private:
    // Reads the kept runs of the pairs `first`.. on, handing each complete one to `run`
    // with its bytes in the file; stops at the first that is cut off or out of order.
    std::uint64_t
    Read(std::uint64_t first, std::uint64_t end, const experiment::TExperiment& e,
         const std::function<void(const experiment::TRunResult&, const std::string& record)>& run)
        const;
    void Write(std::string_view bytes);
    void Flush();

    std::string FilePath;
    std::string Identity;
    bool Rows;
    bool Outcomes;
    std::unique_ptr<TGzipWriter> File;
    std::chrono::steady_clock::time_point LastFlush;
};

// Where the runs of a command whose first output is `output` are kept:
// ".NAME.zirpax-kept-runs" in its folder.
std::string KeptRunsPath(const std::string& output);

} // namespace zirpax::tables
