#include "RunTool.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>
#include <zlib.h>

#include <gtest/gtest.h>

// --resume against real processes killed outright: whatever moment a kill comes, the
// same command with --resume ends with the bytes of one uninterrupted process.
namespace {

namespace fs = std::filesystem;

struct TScenario
{
    const char* Name;
    std::vector<std::string> Command;
    std::vector<std::string> Outputs;
    std::string Kept; // the kept file, next to the first output
    int Runs;         // of every configuration together
};

void PrintTo(const TScenario& s, std::ostream* out)
{
    *out << s.Name;
}

const std::vector<TScenario> Scenarios{
    {"sweep, gzip table",
     {"--seed", "5", "--runs", "250", "--steps", "400", "--persons", "800:1600:400", "--csv",
      "t.csv.gz", "--summary", "s.csv", "--plot", "p.svg"},
     {"t.csv.gz", "s.csv", "p.svg"},
     ".t.csv.gz.zirpax-kept-runs",
     3 * 250},
    {"one configuration, plain table and bands",
     {"--seed", "6", "--runs", "800", "--steps", "500", "--persons", "1200", "--summary", "s.csv",
      "--csv", "t.csv", "--plot", "p.svg"},
     {"s.csv", "t.csv", "p.svg"},
     ".s.csv.zirpax-kept-runs",
     800},
    {"stopped runs, thinned table",
     {"--seed", "7", "--runs", "800", "--steps", "600", "--persons", "800:1600:400", "--stop-when",
      "carriers>=60%", "--every", "10", "--summary", "s.csv", "--csv", "t.csv.gz", "--plot",
      "p.svg"},
     {"s.csv", "t.csv.gz", "p.svg"},
     ".s.csv.zirpax-kept-runs",
     3 * 800},
};

const std::array<const char*, 3> TestNames{"SweepGzipTable", "OneConfigurationBands",
                                           "StoppedRunsThinnedTable"};

class Resume : public testing::TestWithParam<TScenario>
{
};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Counts the whole runs of a kept file as it grows, each ending with a line "=PAIR...",
// inflating only what was added since the last look; starts again once the file is
// replaced, as a resumed command replaces it.
class TKeptWatch
{
public:
    explicit TKeptWatch(std::string path) : Path(std::move(path)) {}
    ~TKeptWatch() { Reset(); }
    TKeptWatch(const TKeptWatch&) = delete;
    TKeptWatch& operator=(const TKeptWatch&) = delete;

    // The runs the file holds now; -1 while there is none.
    int Runs()
    {
        struct stat info
        {
        };
        if (::stat(Path.c_str(), &info) != 0) {
            Reset();
            return -1;
        }
        if (!Inflating || info.st_ino != Inode || info.st_size < Offset) {
            Reset();
            inflateInit2(&Stream, 16 + MAX_WBITS);
            Inflating = true;
            Inode = info.st_ino;
        }
        std::ifstream in(Path, std::ios::binary);
        in.seekg(Offset);
        std::string added(static_cast<std::size_t>(info.st_size - Offset), '\0');
        in.read(added.data(), static_cast<std::streamsize>(added.size()));
        added.resize(static_cast<std::size_t>(in.gcount()));
        Offset += static_cast<off_t>(added.size());
        Stream.next_in = reinterpret_cast<Bytef*>(added.data());
        Stream.avail_in = static_cast<uInt>(added.size());
        std::array<char, 65536> out{};
        for (;;) {
            Stream.next_out = reinterpret_cast<Bytef*>(out.data());
            Stream.avail_out = out.size();
            const int result = inflate(&Stream, Z_NO_FLUSH);
            Count(std::string_view(out.data(), out.size() - Stream.avail_out));
            if (result == Z_STREAM_END)
                inflateReset(&Stream);
            else if (result != Z_OK)
                break; // all that is there is read
            if (Stream.avail_in == 0 && Stream.avail_out != 0)
                break;
        }
        return Whole;
    }

private:
    void Reset()
    {
        if (Inflating)
            inflateEnd(&Stream);
        Stream = z_stream{};
        Inflating = false;
        Offset = 0;
        Whole = 0;
        AtLineStart = true;
        RunEnd = false;
    }

    void Count(std::string_view text)
    {
        for (const char c : text) {
            if (AtLineStart)
                RunEnd = c == '=';
            AtLineStart = c == '\n';
            Whole += AtLineStart && RunEnd;
        }
    }

    std::string Path;
    z_stream Stream{};
    bool Inflating = false;
    ino_t Inode = 0;
    off_t Offset = 0;
    int Whole = 0;
    bool AtLineStart = true;
    bool RunEnd = false;
};

// Starts the tool in `folder` and kills it with SIGKILL once its kept file `kept` holds
// at least `runs` runs, 0: once it is there. The tool is held stopped while the file is
// read, so the kill comes wherever it was, in a run, a write or a flush. Returns the runs
// the file held then, or -1 when the tool ended before.
int KillOnceKept(const std::vector<std::string>& args, const std::string& folder,
                 const std::string& kept, int runs)
{
    const int pid = StartTool(args, folder);
    TKeptWatch watch(kept);
    int held = -1;
    int status = 0;
    if (!HoldOnceReached(
            pid, [&] { return (held = watch.Runs()) >= runs; }, status))
        return -1;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return held;
}

// The runs a kept file holds whole: each ends with a line "=PAIR...".
int KeptRuns(const std::string& path)
{
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file)
        return 0;
    int runs = 0;
    std::array<char, 8192> line{};
    bool start = true;
    while (gzgets(file, line.data(), line.size())) {
        const std::string_view text(line.data());
        runs += start && text.starts_with('=') && text.ends_with('\n');
        start = text.ends_with('\n');
    }
    gzclose(file);
    return runs;
}

std::uintmax_t SizeOf(const std::string& path)
{
    return fs::exists(path) ? fs::file_size(path) : 0;
}

} // namespace

TEST_P(Resume, KilledAnywhereManyTimesEndsWithTheBytesOfOneProcess)
{
    const TScenario& s = GetParam();
    TScratchFolder reference;
    ASSERT_EQ(RunTool(s.Command, {.Folder = reference.File("")}).ExitCode, 0);
    std::uintmax_t outputs = 0;
    for (const std::string& name : s.Outputs)
        outputs += SizeOf(reference.File(name));

    TScratchFolder work;
    const std::string folder = work.File("");
    // Each kill comes once a few more runs are kept than the one before left, the first
    // possibly as soon as the kept file is there; half the runs at most are kept by the
    // last kill, so the command cannot end before any of them, however fast it plays.
    std::mt19937 random(2026);
    constexpr int Kills = 8;
    std::uniform_int_distribution<int> more(1, s.Runs / (2 * Kills));
    int kept = 0;
    std::uintmax_t mostKept = 0;
    std::string moments;
    for (int k = 0; k < Kills; ++k) {
        const int target = k == 0 ? more(random) - 1 : kept + more(random);
        const int held = KillOnceKept(k == 0 ? s.Command : With(s.Command, {"--resume"}), folder,
                                      work.File(s.Kept), target);
        ASSERT_GE(held, target) << "the command ended before it kept " << target
                                << " runs; kills so far at " << moments;
        kept = KeptRuns(work.File(s.Kept));
        moments += std::to_string(target) + " (" + std::to_string(kept) + " runs kept) ";
        const std::uintmax_t size = SizeOf(work.File(s.Kept));
        mostKept = std::max(mostKept, size);
        // What is kept takes no more room than the outputs will.
        EXPECT_LE(size, outputs) << "after the kill at " << target << " runs";
    }
    RecordProperty("kills", moments);
    RecordProperty("room", std::to_string(mostKept) + " bytes kept at most, outputs " +
                               std::to_string(outputs) + " bytes");
    const TToolRun last = RunTool(With(s.Command, {"--resume"}), {.Folder = folder});
    ASSERT_EQ(last.ExitCode, 0) << last.Err;
    for (const std::string& name : s.Outputs)
        EXPECT_EQ(ReadFile(work.File(name)), ReadFile(reference.File(name)))
            << name << " after kills at " << moments;
    // Once the outputs are in place nothing else is left: no kept runs, no temporaries.
    std::vector<std::string> left = FolderContents(folder);
    std::ranges::sort(left);
    std::vector<std::string> expected = s.Outputs;
    std::ranges::sort(expected);
    EXPECT_EQ(left, expected);
}

INSTANTIATE_TEST_SUITE_P(Kills, Resume, testing::ValuesIn(Scenarios),
                         [](const testing::TestParamInfo<TScenario>& param) {
                             return std::string(TestNames[param.index]);
                         });

// After an interruption, --resume refuses another command, outputs that stream and kept
// runs of another version, with exit code 2, and leaves the kept runs for the right one.
TEST(ResumeRefused, AnotherCommandStreamsOrAnotherVersion)
{
    const TScenario& s = Scenarios.front();
    TScratchFolder work;
    const std::string folder = work.File("");
    ASSERT_GE(KillOnceKept(s.Command, folder, work.File(s.Kept), 100), 100);
    std::vector<std::string> changed = s.Command;
    changed[3] = "99"; // --runs
    const TToolRun other = RunTool(With(changed, {"--resume"}), {.Folder = folder});
    EXPECT_EQ(other.ExitCode, 2);
    EXPECT_EQ(other.Err.rfind("zirpax-batch: --resume: the runs kept in " + s.Kept +
                                  " are of another command (",
                              0),
              0u)
        << other.Err;
    EXPECT_NE(other.Err.find("): run this one without --resume to start it anew\n"),
              std::string::npos)
        << other.Err;

    const TToolRun streamed =
        RunTool({"--seed", "1", "--runs", "2", "--csv", "-", "--resume"}, {.Folder = folder});
    EXPECT_EQ(streamed.ExitCode, 2);
    EXPECT_EQ(streamed.Err, "zirpax-batch: --resume: outputs on standard output, a pipe or a "
                            "device cannot be resumed: their bytes are gone; write them to "
                            "files\n");

    // Kept runs of another version: the same header but its version.
    const std::string old = work.File(".old.csv.zirpax-kept-runs");
    gzFile file = gzopen(old.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    gzputs(file, "# zirpax-batch kept runs\n# version 0.9.0\n# command x\n# seed 1\n");
    gzclose(file);
    const TToolRun version =
        RunTool({"--seed", "1", "--runs", "2", "--csv", "old.csv", "--resume"}, {.Folder = folder});
    EXPECT_EQ(version.ExitCode, 2);
    EXPECT_EQ(
        version.Err.rfind("zirpax-batch: --resume: the runs kept in .old.csv.zirpax-kept-runs "
                          "were played by zirpax-batch 0.9.0, this is ",
                          0),
        0u)
        << version.Err;
    EXPECT_FALSE(fs::exists(work.File("old.csv")));

    // The right command still goes on, and ends as one process would.
    const TToolRun right = RunTool(With(s.Command, {"--resume"}), {.Folder = folder});
    ASSERT_EQ(right.ExitCode, 0) << right.Err;
    TScratchFolder reference;
    ASSERT_EQ(RunTool(s.Command, {.Folder = reference.File("")}).ExitCode, 0);
    for (const std::string& name : s.Outputs)
        EXPECT_EQ(ReadFile(work.File(name)), ReadFile(reference.File(name))) << name;
}

// A dry run reads the kept runs as --resume would, refuses what it would refuse, and
// leaves the kept file as it was.
TEST(ResumeDryRun, SaysWhatWouldBeTakenAndChangesNothing)
{
    const TScenario& s = Scenarios.front();
    TScratchFolder work;
    const std::string folder = work.File("");
    const std::string kept = work.File(s.Kept);
    ASSERT_GE(KillOnceKept(s.Command, folder, kept, 100), 100);
    const std::string before = ReadFile(kept);
    const int runs = KeptRuns(kept);

    const TToolRun resume = RunTool(With(s.Command, {"--resume", "--dry-run"}), {.Folder = folder});
    ASSERT_EQ(resume.ExitCode, 0) << resume.Err;
    EXPECT_NE(resume.Out.find("resume: " + std::to_string(runs) + " runs kept in '" + s.Kept +
                              "' are taken, " + std::to_string(s.Runs - runs) + " are played\n"),
              std::string::npos)
        << resume.Out;

    const TToolRun fresh = RunTool(With(s.Command, {"--dry-run"}), {.Folder = folder});
    ASSERT_EQ(fresh.ExitCode, 0) << fresh.Err;
    EXPECT_NE(fresh.Out.find("kept runs: '" + s.Kept +
                             "' holds the runs of an interrupted command; without --resume "
                             "they are replaced\n"),
              std::string::npos)
        << fresh.Out;

    std::vector<std::string> changed = s.Command;
    changed[3] = "99"; // --runs
    const TToolRun other = RunTool(With(changed, {"--resume", "--dry-run"}), {.Folder = folder});
    EXPECT_EQ(other.ExitCode, 2);
    EXPECT_TRUE(other.Out.empty()) << other.Out;
    EXPECT_EQ(ReadFile(kept), before);
    for (const std::string& name : s.Outputs)
        EXPECT_FALSE(fs::exists(work.File(name))) << name;
}

// An interrupt says how to go on; outputs that stream say that they cannot.
TEST(ResumeRefused, TheInterruptSaysHowToGoOn)
{
    TScratchFolder work;
    TToolSetup setup{.Folder = work.File(""), .Signal = SIGINT};
    const TToolRun kept = RunTool(Scenarios.front().Command, setup);
    ASSERT_FALSE(kept.Missed) << "ended before it was at work";
    EXPECT_EQ(kept.ExitCode, 130);
    EXPECT_NE(kept.Err.find("; no file was written; the same command with --resume goes on "
                            "from there\n"),
              std::string::npos)
        << kept.Err;
}
