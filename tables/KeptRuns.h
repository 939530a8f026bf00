#pragma once

#include "EarlySync.h"
#include "GzipWriter.h"
#include "experiment/Runner.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zirpax::tables {

// Kept runs that belong to another command, version or form, that are damaged beyond
// what a kill leaves, or held by another command; one line, the kept runs left as they
// are.
class EResumeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The runs a play has finished, kept next to its first output while it works, so that
// the same command with --resume goes on after any interruption, a kill or a power loss
// included, without playing them again. Each run is the rows its table keeps and its
// outcomes, as much as the outputs need, and a checksum of its bytes, each run a gzip
// member of its own after the header's, so the workers compress them; the file is
// synced to the disk several times a second, and a run cut off by a kill is not read
// back.
//
// A kept run is taken only as merge takes a table's run: its checksum tells a run the
// tool wrote from one a damaged disk or file changed, and the kept runs end before a
// damaged one, which is played again; a run whose checksum holds but whose rows merge
// would refuse (made by hand) refuses the whole --resume.
class TKeptRuns
{
public:
    // `identity`: the command and version the runs belong to, one line; `rows`: the
    // cadence of the rows each run keeps, none when it keeps none; `outcomes`: whether
    // it keeps its outcome; `stop`: set by a signal, which ends any reading at once.
    TKeptRuns(std::string path, std::string identity, std::optional<experiment::TCadence> rows,
              bool outcomes, const std::atomic<bool>* stop = nullptr);
    ~TKeptRuns();
    TKeptRuns(const TKeptRuns&) = delete;
    TKeptRuns& operator=(const TKeptRuns&) = delete;

    // Takes the kept name for this process alone, before anything is read: a lock held
    // until the process ends, so that two commands never write one kept file. Throws
    // EResumeError when another command holds it, or when the kept name is not a
    // regular file (a FIFO, a device, a link), which is never opened for reading.
    void Claim();
    // What Claim checks, for a dry run: nothing is made, and no lock is kept.
    void Look() const;

    // The seed of the kept runs, when there are any; throws EResumeError when they
    // belong to another command, version or form, or the name is not a regular file.
    std::optional<std::uint64_t> KeptSeed() const;

    // Starts the kept file anew beside the old one, copies the old one's complete runs
    // into it, handing each to `replay` in pair order from `first` on, and puts it in
    // the old one's place. Returns the runs replayed.
    // `first`..`end`: the pairs the command plays.
    std::uint64_t Start(std::uint64_t seed, bool resume, std::uint64_t first, std::uint64_t end,
                        const std::function<void(const experiment::TRunResult&)>& replay,
                        const experiment::TExperiment& e);

    // How many complete runs of the pairs `first`..`end` the kept file holds for
    // --resume, each checked, reading it without a change; 0 when there is none. Throws
    // EResumeError as Start would.
    std::uint64_t Count(std::uint64_t first, std::uint64_t end,
                        const experiment::TExperiment& e) const;

    // Keeps a finished run: `rows` as its table keeps them.
    void Add(const experiment::TRunResult& result, const std::string& rows,
             const std::optional<experiment::TRunOutcome>& outcome);
    // What Add keeps of a run, its record and checksum compressed as one whole gzip
    // member, appended to `member`: on any thread, while the consumer keeps others.
    // Given `rowsMember`, the rows already compressed as a gzip member (the .gz table's),
    // the record is that member and one of the rest: the same text, compressed once.
    void Pack(const experiment::TRunResult& result, const std::string& rows,
              const std::optional<experiment::TRunOutcome>& outcome, std::string& member,
              std::string_view rowsMember = {}) const;
    // Keeps a run Pack made, as it is.
    void AddPacked(std::string_view member);

    // Flushed and closed, left for --resume.
    void Close();
    // Closed and removed: the outputs are in place, or the command failed. Kept runs
    // this command did not write yet, or could not write on (a full disk), stay.
    void Remove();

    const std::string& Path() const { return FilePath; }

private:
    // Reads the kept runs of the pairs `first`.. on, handing each complete one to `run`
    // with its bytes in the file; stops at the first that is cut off or damaged.
    std::uint64_t
    Read(std::uint64_t first, std::uint64_t end, const experiment::TExperiment& e,
         const std::function<void(const experiment::TRunResult&, const std::string& record)>& run)
        const;
    // Writes `text` as a gzip member of its own.
    void Write(std::string_view text);
    void WriteMember(std::string_view member);
    void Flush();
    [[noreturn]] void Fault(const std::string& where);
    std::string Fresh() const { return FilePath + ".new"; }

    std::string FilePath;
    std::string Identity;
    std::optional<experiment::TCadence> Rows;
    bool Outcomes;
    const std::atomic<bool>* Stop;
    std::unique_ptr<TGzipWriter> File;
    // Once the fresh file is in place: its syncs while the runs come, in the background.
    std::unique_ptr<TEarlySync> Syncer;
    std::chrono::steady_clock::time_point LastFlush;
    int FreshLock = -1;   // the fresh kept file's descriptor, under this process's lock
    int KeptLock = -1;    // the old kept file's, under its lock while it is copied
    bool Placed = false;  // the fresh file is in the kept file's place
    bool Faulted = false; // a write failed: what was kept stays
};

// Where the runs of a command whose first output is `output` are kept:
// ".NAME.zirpax-kept-runs" in its folder, one name for each output's name; a name too
// long for that is cut and ends in a hash of the whole name.
std::string KeptRunsPath(const std::string& output);

// Whether a name (its last part) is one the tool keeps for itself: kept runs, or a
// fresh kept file. No output may take it.
bool IsKeptRunsName(std::string_view path);

// The one spelling of an output's name in the command the runs are kept for: relative to
// the folder of the first output, where the runs are kept, both without links, "." or
// "..", so that "./t.csv" and "t.csv" are one output, and a folder moved whole keeps
// its kept runs. A descriptor's or a device's name stays as it is.
std::string OutputSpelling(const std::string& output, const std::string& first);

} // namespace zirpax::tables
