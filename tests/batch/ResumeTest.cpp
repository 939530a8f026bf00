#include "RunTool.h"
#include "ZirpaxVersion.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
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
     {"--seed",   "7",         "--runs",       "800",          "--steps",
      "600",      "--persons", "800:1600:400", "--stop-when",  "carriers>=60%",
      "--every",  "10",        "--summary",    "s.csv",        "--csv",
      "t.csv.gz", "--plot",    "p.svg",        "--statistics", "st.csv"},
     {"s.csv", "t.csv.gz", "p.svg", "st.csv"},
     ".s.csv.zirpax-kept-runs",
     3 * 800},
};

// Matched to Scenarios by position, so a new scenario needs a name here at the same index. They
// are separate from Name because GoogleTest accepts only letters, digits and underscores in a
// parameter's name.
const std::array<const char*, 3> TestNames{"SweepGzipTable", "OneConfigurationBands",
                                           "StoppedRunsThinnedTable"};

class Resume : public testing::TestWithParam<TScenario>
{
};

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
//
// The tool makes its kept runs durable in batches, a few times a second, so a fast
// machine adds many runs at once. Each time the file grows, the time the tool is held
// stopped between its bursts of work is scaled so that the next batch comes near
// `pace.Runs` runs; it carries over to the next kills. The kills then land apart however
// fast the tool plays, and a slow machine is not slowed further.
struct TPace
{
    int Runs;
    std::chrono::microseconds Stopped{4000};

    void Grew(int added)
    {
        using std::chrono::microseconds;
        if (added > Runs)
            Stopped = std::min(std::max(Stopped, microseconds(1000)) * (1 + added / Runs),
                               microseconds(400000));
        else if (4 * added < Runs)
            Stopped /= 2;
    }
};

int KillOnceKept(const std::vector<std::string>& args, const std::string& folder,
                 const std::string& kept, int runs, TPace& pace)
{
    const int pid = StartTool(args, folder);
    TKeptWatch watch(kept);
    int held = -1;
    int before = -1; // the runs a resumed command starts with are not its work
    int status = 0;
    const auto reached = [&] {
        held = watch.Runs();
        if (before >= 0 && held > before)
            pace.Grew(held - before);
        if (held >= runs)
            return true;
        if (held >= 0)
            before = held;
        std::this_thread::sleep_for(pace.Stopped);
        return false;
    };
    if (!HoldOnceReached(pid, reached, status, 300))
        return -1;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return held;
}

int KillOnceKept(const std::vector<std::string>& args, const std::string& folder,
                 const std::string& kept, int runs)
{
    TPace pace{runs / 2};
    return KillOnceKept(args, folder, kept, runs, pace);
}

// The runs a kept file holds whole: each ends with a line "=PAIR...".
int KeptRuns(const std::string& path)
{
    // gzopen also reads files that are not compressed.
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file)
        return 0;
    int runs = 0;
    std::array<char, 8192> line{};
    bool start = true;
    // gzgets returns at most 8191 characters, so a longer line arrives in pieces, and start tells
    // whether a piece begins a line. A "=" line counts only if its newline is in the same piece,
    // so one cut short by the kill is left out. A null result, at the end or on a read error,
    // stops the count.
    while (gzgets(file, line.data(), line.size())) {
        const std::string_view text(line.data());
        runs += start && text.starts_with('=') && text.ends_with('\n');
        start = text.ends_with('\n');
    }
    gzclose(file);
    return runs;
}

// A missing file counts as 0 bytes, because after a kill there may be no kept file yet, or none
// any more.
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
    TPace pace{s.Runs / (4 * Kills)};
    std::uintmax_t mostKept = 0;
    std::string moments;
    for (int k = 0; k < Kills; ++k) {
        const int target = k == 0 ? more(random) - 1 : kept + more(random);
        const int held = KillOnceKept(k == 0 ? s.Command : With(s.Command, {"--resume"}), folder,
                                      work.File(s.Kept), target, pace);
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
                             // Makes test names such as
                             // Kills/Resume.KilledAnywhereManyTimesEndsWithTheBytesOfOneProcess/SweepGzipTable,
                             // which a filter can pick out.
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
        version.Err,
        "zirpax-batch: --resume: the runs kept in .old.csv.zirpax-kept-runs were played by "
        "zirpax-batch 0.9.0, an older version than this one, " ZIRPAX_VERSION
        ", whose files differ: run the command without --resume to start it anew, or finish it "
        "with the version that began it\n")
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

// Of two commands on one kept file, the second is refused at once, with --resume or
// without, and a dry run says so too, while the first goes on and ends as it would have
// alone.
TEST(ResumeRefused, TwoAtOnceTheSecondIsRefused)
{
    const TScenario& s = Scenarios.front();
    TScratchFolder work;
    const std::string folder = work.File("");
    const std::string kept = work.File(s.Kept);
    ASSERT_GE(KillOnceKept(s.Command, folder, kept, 100), 100);
    const auto inode = [](const std::string& path) {
        struct stat info
        {
        };
        return ::stat(path.c_str(), &info) == 0 ? info.st_ino : ino_t{0};
    };
    const ino_t old = inode(kept);
    const int first = StartTool(With(s.Command, {"--resume"}), folder);
    int status = 0;
    // Whether another process holds the lock on `path`: a try of our own would block.
    const auto locked = [](const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return false;
        const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (!busy)
            ::flock(fd, LOCK_UN);
        ::close(fd);
        return busy;
    };
    // Holding the kept name: its fresh file locked, or put in the old one's place and
    // locked there.
    ASSERT_TRUE(HoldOnceReached(
        first, [&] { return locked(kept + ".new") || (inode(kept) != old && locked(kept)); },
        status));
    for (const std::vector<std::string>& second :
         {With(s.Command, {"--resume"}), s.Command, With(s.Command, {"--resume", "--dry-run"})}) {
        const TToolRun run = RunTool(second, {.Folder = folder});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Err, "zirpax-batch: the runs kept in " + s.Kept +
                               " are held by another zirpax-batch command at work on them now: "
                               "let it end first, or give the first output another name\n");
    }
    ::kill(first, SIGCONT);
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::string> expected = s.Outputs;
    std::ranges::sort(expected);
    EXPECT_EQ(FolderContents(folder), expected);
    TScratchFolder whole;
    ASSERT_EQ(RunTool(s.Command, {.Folder = whole.File("")}).ExitCode, 0);
    for (const std::string& name : s.Outputs)
        EXPECT_TRUE(ReadFile(work.File(name)) == ReadFile(whole.File(name))) << name;
}

// A full disk while runs are kept says why, and leaves what was kept for --resume once
// there is room again; the outputs then are those of one process.
TEST(ResumeFullDisk, TheRunsKeptStay)
{
    TScratchFolder work;
    const std::string small = work.File("small");
    fs::create_directory(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "no small file system can be mounted here: " << std::strerror(errno);
    struct TUnmount
    {
        std::string Path;
        bool Mounted = true;
        void Now()
        {
            if (Mounted)
                ::umount2(Path.c_str(), MNT_DETACH);
            Mounted = false;
        }
        ~TUnmount() { Now(); }
    } unmount{small};
    // The kept runs hold the table's rows, next to the picture on the small disk.
    const std::vector<std::string> command{"--seed",    "11",           "--runs",  "300",
                                           "--persons", "200:1000:400", "--steps", "600",
                                           "--plot",    "small/p.svg",  "--csv",   "t.csv.gz"};
    const TToolRun full = RunTool(command, {.Folder = work.File("")});
    EXPECT_EQ(full.ExitCode, 1);
    EXPECT_EQ(full.Err, "zirpax-batch: cannot keep the runs in small/.p.svg.zirpax-kept-runs: No "
                        "space left on device; the runs kept before stay there for --resume\n");
    EXPECT_EQ(FolderContents(work.File("")), std::vector<std::string>{"small"});
    EXPECT_EQ(FolderContents(small), std::vector<std::string>{".p.svg.zirpax-kept-runs"});
    const std::string kept = ReadFile(small + "/.p.svg.zirpax-kept-runs");
    unmount.Now();
    std::ofstream(small + "/.p.svg.zirpax-kept-runs", std::ios::binary) << kept;
    const int runs = WholeKeptRuns(small + "/.p.svg.zirpax-kept-runs");
    EXPECT_GT(runs, 0);
    const TToolRun plan =
        RunTool(With(command, {"--resume", "--dry-run"}), {.Folder = work.File("")});
    EXPECT_NE(plan.Out.find("resume: " + std::to_string(runs) + " runs kept in "),
              std::string::npos)
        << plan.Out << plan.Err;
    const TToolRun resumed = RunTool(With(command, {"--resume"}), {.Folder = work.File("")});
    EXPECT_EQ(resumed.ExitCode, 0) << resumed.Err;
    TScratchFolder whole;
    fs::create_directory(whole.File("small"));
    ASSERT_EQ(RunTool(command, {.Folder = whole.File("")}).ExitCode, 0);
    for (const std::string name : {"small/p.svg", "t.csv.gz"})
        EXPECT_TRUE(ReadFile(work.File(name)) == ReadFile(whole.File(name))) << name;
}

namespace {

// What is done to a real kept file: to its gzip bytes, or to its text.
enum class TDamage
{
    FlippedBit,
    FlippedTextBit,
    DeletedRow,
    DuplicatedRow,
    ForgedRow,
    ForgedOutcome,
    Truncated,
    TruncatedText,
};
constexpr int DamageKinds = 8;

std::string Damaged(TDamage damage, const std::string& gz, const std::string& text,
                    std::mt19937_64& random)
{
    const auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at + 1));
        at = end + 1;
    }
    // A line after the header that is a row (or a closing line, "=...").
    const auto line = [&](bool closing) {
        for (;;) {
            const std::size_t i = 4 + pick(lines.size() - 4);
            if ((lines[i].front() == '=') == closing)
                return i;
        }
    };
    // Another digit in place of one of the line's.
    const auto forge = [&](std::string& l) {
        for (;;) {
            const std::size_t i = pick(l.size());
            if (l[i] >= '0' && l[i] <= '9') {
                l[i] = static_cast<char>('0' + (l[i] - '0' + 1 + pick(9)) % 10);
                return;
            }
        }
    };
    const auto deflated = [&] {
        std::string joined;
        for (const std::string& l : lines)
            joined += l;
        return joined;
    };
    std::string out;
    switch (damage) {
    case TDamage::FlippedBit:
        out = gz;
        out[pick(out.size())] ^= static_cast<char>(1 << pick(8));
        return out;
    case TDamage::Truncated:
        return gz.substr(0, pick(gz.size()));
    case TDamage::FlippedTextBit:
        out = text;
        out[pick(out.size())] ^= static_cast<char>(1 << pick(8));
        return out;
    case TDamage::TruncatedText:
        return text.substr(0, pick(text.size()));
    case TDamage::DeletedRow:
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(line(false)));
        return deflated();
    case TDamage::DuplicatedRow: {
        const std::size_t i = line(false);
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i), lines[i]);
        return deflated();
    }
    case TDamage::ForgedRow:
        forge(lines[line(false)]);
        return deflated();
    case TDamage::ForgedOutcome: {
        std::string& l = lines[line(true)];
        std::string cells = l.substr(0, l.rfind(' '));
        forge(cells);
        l = cells + l.substr(l.rfind(' '));
        return deflated();
    }
    }
    return out;
}

const char* DamageName(int kind)
{
    static const std::array<const char*, DamageKinds> names{
        "a flipped bit", "a flipped bit of the text", "a deleted row",    "a duplicated row",
        "a forged row",  "a forged outcome",          "a truncated file", "a truncated text"};
    return names[static_cast<std::size_t>(kind)];
}

// The runs --resume --dry-run says it would take; -1 when it refuses.
int Taken(const TToolRun& plan)
{
    const std::size_t at = plan.Out.find("resume: ");
    return plan.ExitCode != 0 || at == std::string::npos
               ? -1
               : std::stoi(plan.Out.substr(at + std::string_view("resume: ").size()));
}

} // namespace

// Random damage to a real kept file, to its gzip bytes or to its text (gzipped again),
// ends in a refusal that leaves the file as it is, or in the bytes of one uninterrupted
// process; never in exit code 0 with other bytes. Damage is found where it is: fewer
// runs are taken than were kept.
TEST(ResumeFuzz, DamagedKeptRunsAreRefusedOrEndAsOneProcess)
{
    const std::vector<std::string> command{"--seed",      "11",           "--runs",    "200",
                                           "--persons",   "200:1000:400", "--steps",   "600",
                                           "--stop-when", "deniers>=30",  "--every",   "7",
                                           "--csv",       "t.csv.gz",     "--summary", "s.csv"};
    const std::vector<std::string> outputs{"s.csv", "t.csv.gz"};
    const std::string keptName = ".t.csv.gz.zirpax-kept-runs";
    TScratchFolder whole;
    ASSERT_EQ(RunTool(command, {.Folder = whole.File("")}).ExitCode, 0);
    TScratchFolder source;
    const int kept = KillOnceKept(command, source.File(""), source.File(keptName), 150);
    ASSERT_GE(kept, 150);
    const std::string gz = ReadFile(source.File(keptName));
    std::string text = Inflated(source.File(keptName));
    text.resize(text.rfind('\n') + 1); // what the kill left after the last whole line
    const int whole_runs = WholeKeptRuns(source.File(keptName));
    // The text of the whole runs: up to the last closing line.
    const std::string wholeText = text.substr(0, text.find('\n', text.rfind("\n=") + 1) + 1);

    std::mt19937_64 random(20260101);
    std::array<int, DamageKinds> found{};
    int refused = 0;
#if defined(__SANITIZE_ADDRESS__)
    constexpr int Rounds = 1; // each run is many times slower: one damage of each kind
#else
    constexpr int Rounds = 5;
#endif
    for (int trial = 0; trial < Rounds * DamageKinds; ++trial) {
        const int kind = trial % DamageKinds;
        const auto damage = static_cast<TDamage>(kind);
        TScratchFolder work;
        const std::string path = work.File(keptName);
        std::string bytes;
        // A flipped bit no reader sees (in a gzip header's fields that are not read) or
        // one in the run the kill cut off is no damage to find: another bit, then.
        do {
            bytes = Damaged(damage, gz, text, random);
            if (damage == TDamage::FlippedBit || damage == TDamage::Truncated)
                std::ofstream(path, std::ios::binary) << bytes;
            else
                WriteDeflated(path, bytes);
        } while (damage == TDamage::FlippedBit && Inflated(path).starts_with(wholeText));
        bytes = ReadFile(path);
        SCOPED_TRACE(std::string(DamageName(kind)) + ", trial " + std::to_string(trial));
        const int taken =
            Taken(RunTool(With(command, {"--resume", "--dry-run"}), {.Folder = work.File("")}));
        const TToolRun run = RunTool(With(command, {"--resume"}), {.Folder = work.File("")});
        if (run.ExitCode == 0) {
            EXPECT_EQ(FolderContents(work.File("")), outputs);
            for (const std::string& name : outputs)
                EXPECT_TRUE(ReadFile(work.File(name)) == ReadFile(whole.File(name))) << name;
            EXPECT_GE(taken, 0) << "the dry run refused what the run took";
            found[static_cast<std::size_t>(kind)] += taken >= 0 && taken < whole_runs;
        } else {
            EXPECT_EQ(run.ExitCode, 2) << run.Err;
            EXPECT_EQ(taken, -1) << "the dry run took what the run refused";
            EXPECT_EQ(FolderContents(work.File("")), std::vector<std::string>{keptName});
            EXPECT_TRUE(ReadFile(path) == bytes) << "the kept runs changed";
            ++refused;
        }
    }
    // Each kind of damage was found at least once, not merely survived.
    for (int kind = 0; kind < DamageKinds; ++kind)
        EXPECT_GT(found[static_cast<std::size_t>(kind)], 0) << DamageName(kind);
    RecordProperty("refused", refused);
}
