#include "RunTool.h"
#include "ZirpaxVersion.h"
#include "tables/KeptRuns.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <pwd.h>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// What the user had in the folder before each run: a file, two more names of it, a
// link to standard output and a movie's name for a full disk.
const std::string Precious = "seed,run,step\n1,2,3\nthe user's own data\n";

void FillFolder(const std::string& folder)
{
    std::ofstream(folder + "/precious.csv", std::ios::binary) << Precious;
    fs::create_symlink("precious.csv", folder + "/link-to-precious");
    fs::create_hard_link(folder + "/precious.csv", folder + "/hard-to-precious");
    fs::create_symlink("/dev/stdout", folder + "/stdout-link");
    fs::create_symlink("/dev/full", folder + "/full.gif");
}

using TFolderAction = std::function<void(const std::string& folder)>;
using TRunCheck = std::function<void(const std::string& folder, const struct TToolRun&)>;

struct TFault
{
    const char* Name; // the test's own
    std::vector<std::string> Args{};
    int ExitCode = 0;
    std::string Message{}; // the one line on standard error; <N> stands for a number
    int Signal = 0;        // sent once the tool is at work, or blocked as How says
    bool Kept = true;      // precious.csv as it was; else it was replaced by the run
    std::vector<std::string> Created{};
    bool Terminal = false; // standard output and error on one terminal
    // More of the user's files (shards, FIFOs, another user's), made before the run.
    TFolderAction Setup{};
    // How the tool is started; its Folder and Signal are the row's.
    TToolSetup How{};
    // Files the run rightly changed; every other file stays byte for byte, with its
    // mode and owner.
    std::vector<std::string> Changed{};
    TRunCheck Also{};
    bool NeedsRoot = false;             // a second user, or root's right to give a file away
    std::vector<std::string> Removed{}; // rightly, as kept runs once taken
};

// Whether `text` is `pattern` with each <N> in it a whole number and <...> the rest of
// a line, whatever it holds.
bool Matches(std::string_view text, std::string_view pattern)
{
    if (const std::size_t rest = pattern.find("<...>"); rest != std::string_view::npos) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos || text.substr(end) != pattern.substr(rest + 5))
            return false;
        for (std::size_t cut = 0; cut <= end; ++cut)
            if (Matches(text.substr(0, cut), pattern.substr(0, rest)))
                return true;
        return false;
    }
    for (;;) {
        const std::size_t number = pattern.find("<N>");
        if (!text.starts_with(pattern.substr(0, number)))
            return false;
        if (number == std::string_view::npos)
            return text.size() == pattern.size();
        text.remove_prefix(number);
        pattern.remove_prefix(number + 3);
        const std::size_t digits = text.find_first_not_of("0123456789");
        if (digits == 0 || digits == std::string_view::npos)
            return false;
        text.remove_prefix(digits);
    }
}

// What stays visible of each line on a terminal: a carriage return goes back to the
// start, and ESC [ K erases the rest.
std::vector<std::string> VisibleLines(const std::string& shown)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < shown.size()) {
        std::size_t end = shown.find('\n', start);
        if (end == std::string::npos)
            end = shown.size();
        std::string line = shown.substr(start, end - start);
        line = line.substr(line.rfind('\r') == std::string::npos ? 0 : line.rfind('\r') + 1);
        for (std::size_t erase; (erase = line.find("\x1b[K")) != std::string::npos;)
            line.erase(erase, 3);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// One file of the folder as the user sees it: its kind, bytes, mode and owner.
struct TEntry
{
    fs::file_type Type;
    std::string Bytes; // a regular file's; a link's target
    mode_t Mode;
    uid_t Owner;
    gid_t Group;
    friend bool operator==(const TEntry&, const TEntry&) = default;
};

std::map<std::string, TEntry> Snapshot(const std::string& folder)
{
    std::map<std::string, TEntry> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat info
        {
        };
        lstat(entry.path().c_str(), &info);
        const fs::file_type type = entry.symlink_status().type();
        std::string bytes = type == fs::file_type::regular ? ReadFile(entry.path())
                            : type == fs::file_type::symlink
                                ? fs::read_symlink(entry.path()).string()
                                : std::string();
        entries[entry.path().lexically_relative(folder).string()] =
            TEntry{type, std::move(bytes), info.st_mode & 07777, info.st_uid, info.st_gid};
    }
    return entries;
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

uid_t Nobody()
{
    const passwd* user = getpwnam("nobody");
    return user ? user->pw_uid : 65534;
}

// The shards i0.csv, i1.csv and i2.csv of a small experiment, and whole.csv, the table
// of one process; `configuration` picks another.
TFolderAction Shards(std::vector<std::string> configuration = {"--persons", "50"})
{
    return [configuration](const std::string& folder) {
        std::vector<std::string> base{"--seed", "3", "--runs", "3", "--steps", "20"};
        base.insert(base.end(), configuration.begin(), configuration.end());
        for (int i = 0; i < 3; ++i) {
            std::vector<std::string> args = base;
            args.insert(args.end(), {"--shard", std::to_string(i) + "/3", "--csv",
                                     folder + "/i" + std::to_string(i) + ".csv"});
            ASSERT_EQ(RunTool(args).ExitCode, 0);
        }
        base.insert(base.end(), {"--csv", folder + "/whole.csv"});
        ASSERT_EQ(RunTool(base).ExitCode, 0);
    };
}

// Changes the first row of i1.csv, of an experiment where the rumour reaches Berta
// soon, that `pick` takes, given its columns from the step on (step, carriers, deniers,
// passive, untouched, berta_reached) and those of the row before.
TFolderAction
ShardsWithRow(std::function<bool(const std::vector<long>&, const std::vector<long>&)> pick,
              std::function<void(std::vector<long>&)> change)
{
    return [pick, change](const std::string& folder) {
        Shards({"--persons", "1800", "--berta", "1,1"})(folder);
        std::istringstream in(ReadFile(folder + "/i1.csv"));
        std::string out;
        std::vector<long> before;
        bool done = false;
        for (std::string line; std::getline(in, line);) {
            std::vector<long> n;
            if (line[0] != '#' && line[0] != 'p') {
                std::istringstream fields(line);
                for (std::string field; std::getline(fields, field, ',');)
                    n.push_back(std::stol(field));
                std::vector<long> counts(n.end() - 6, n.end());
                if (!done && pick(before, counts)) {
                    change(counts);
                    done = true;
                    // The first eight columns name the run; the step and counts follow.
                    std::size_t at = 0;
                    for (int comma = 0; comma < 8; ++comma)
                        at = line.find(',', at) + 1;
                    line.resize(at);
                    for (std::size_t i = 0; i < counts.size(); ++i)
                        line += std::to_string(counts[i]) + (i + 1 < counts.size() ? "," : "");
                }
                before = counts;
            }
            out += line + "\n";
        }
        ASSERT_TRUE(done) << "no row to change";
        WriteText(folder + "/i1.csv", out);
    };
}

// The stopped runs of a thinned table, with a summary: a kept file with rows and
// outcomes next to t.csv.gz.
const std::vector<std::string> Stopped{"--seed",      "11",           "--runs",    "600",
                                       "--persons",   "200:1000:400", "--steps",   "600",
                                       "--stop-when", "deniers>=30",  "--every",   "7",
                                       "--csv",       "t.csv.gz",     "--summary", "s.csv"};
const std::string KeptOfT = ".t.csv.gz.zirpax-kept-runs";

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The first run of a kept file's lines, changed by `change` (its rows, then its closing
// line without the checksum); with `sum` its checksum made to fit, as by hand.
void ChangeFirstKeptRun(std::vector<std::string>& lines,
                        const std::function<void(std::vector<std::string>&)>& change, bool sum)
{
    std::size_t closing = 4; // after the four lines of the header
    while (lines.at(closing).front() != '=')
        ++closing;
    std::vector<std::string> run(lines.begin() + 4, lines.begin() + closing + 1);
    run.back().resize(run.back().rfind(' '));
    const std::string oldSum = lines[closing].substr(lines[closing].rfind(' '));
    change(run);
    std::string bytes = Joined(run);
    bytes.pop_back();
    const std::string newSum =
        sum ? " " + std::to_string(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()),
                                         static_cast<uInt>(bytes.size())))
            : oldSum;
    run.back() += newSum;
    lines.erase(lines.begin() + 4, lines.begin() + closing + 1);
    lines.insert(lines.begin() + 4, run.begin(), run.end());
}

// Kept runs of an interrupted command `args` in the folder, killed once it had kept 20
// runs, changed by `change` where given. What the kill left besides them, its
// temporaries, is removed, as the next command would.
TFolderAction KeptBy(std::vector<std::string> args, std::string kept,
                     std::function<void(std::vector<std::string>&)> change = {})
{
    return [args, kept, change](const std::string& f) {
        ASSERT_GE(KillOnceRunsKept(args, f, f + "/" + kept, 20), 20);
        for (const std::string& name : FolderContents(f))
            if (name.find(".zirpax-") != std::string::npos && name != kept)
                fs::remove(f + "/" + name);
        if (change) {
            std::vector<std::string> lines = Lines(Inflated(f + "/" + kept));
            change(lines);
            WriteDeflated(f + "/" + kept, Joined(lines));
        }
    };
}

// The outputs `names` are those of one uninterrupted process of `args`.
TRunCheck AsOneProcess(std::vector<std::string> args, std::vector<std::string> names)
{
    return [args, names](const std::string& f, const TToolRun&) {
        TScratchFolder whole;
        ASSERT_EQ(RunTool(args, {.Folder = whole.Path}).ExitCode, 0);
        for (const std::string& name : names) {
            EXPECT_TRUE(ReadFile(f + "/" + name) == ReadFile(whole.File(name))) << name;
        }
    };
}

const std::string LongStart(240, 'a');

const std::string Small[] = {"--persons", "50", "--steps", "20"};

std::vector<std::string> SmallRun(std::vector<std::string> args)
{
    args.insert(args.begin(), std::begin(Small), std::end(Small));
    return args;
}

// Every way the tool was found to lose or garble a user's file, or to say the wrong
// thing. The values' own faults are read in-process (OptionsTest, and the grammar's in
// tests/experiment); here the whole tool runs, so that nothing is written either.
// clang-format off
const TFault Faults[] = {
    // A refused run removes nothing, not even behind a link to standard output.
    {"MissingFolderKeepsTheTable", SmallRun({"--seed", "1", "--runs", "2", "--csv", "precious.csv", "--summary", "/nonexistent/s.txt"}), 2,
     "zirpax-batch: --summary: cannot write '/nonexistent/s.txt': No such file or directory"},
    {"MissingFolderKeepsStandardOutput", SmallRun({"--seed", "1", "--runs", "2", "--csv", "stdout-link", "--summary", "/nonexistent/s.txt"}), 2,
     "zirpax-batch: --summary: cannot write '/nonexistent/s.txt': No such file or directory"},
    {"AFolderIsNoOutput", SmallRun({"--seed", "1", "--runs", "2", "--csv", "precious.csv", "--summary", "."}), 2,
     "zirpax-batch: --summary: cannot write '.': Is a directory"},
    // One file under two spellings.
    {"SameFileTwoSpellings", SmallRun({"--seed", "1", "--runs", "20", "--csv", "same.txt", "--summary", "./same.txt"}), 2,
     "zirpax-batch: --summary './same.txt' is the same file as --csv 'same.txt'"},
    {"SameFileThroughALink", SmallRun({"--csv", "precious.csv", "--summary", "link-to-precious"}), 2,
     "zirpax-batch: --summary 'link-to-precious' is the same file as --csv 'precious.csv'"},
    {"SameFileThroughAHardLink", SmallRun({"--summary", "hard-to-precious", "--csv", "precious.csv"}), 2,
     "zirpax-batch: --csv 'precious.csv' is the same file as --summary 'hard-to-precious'"},
    {"StandardOutputTwice", SmallRun({"--csv", "/dev/stdout", "--summary", "-"}), 2,
     "zirpax-batch: --summary '-' is the same file as --csv '/dev/stdout'"},
    {"StandardOutputThroughALink", SmallRun({"--csv", "stdout-link", "--plot", "p.svg", "--summary", "-"}), 2,
     "zirpax-batch: --summary '-' is the same file as --csv 'stdout-link'"},
    {"MovieOnTheTable", SmallRun({"--csv", "m.gif", "--movie", "./m.gif"}), 2,
     "zirpax-batch: --movie './m.gif' is the same file as --csv 'm.gif'"},
    {"MovieInAMissingFolder", SmallRun({"--csv", "precious.csv", "--movie", "/nonexistent/m.gif"}), 2,
     "zirpax-batch: --movie: cannot write '/nonexistent/m.gif': No such file or directory"},
    // An interrupt writes nothing and says so, and how to go on: the runs it finished
    // are kept beside the first output.
    {"InterruptWritesNothing", {"--seed", "1", "--runs", "100000", "--csv", "precious.csv", "--summary", "s.txt", "--plot", "p.svg"}, 130,
     "zirpax-batch: interrupted after <N> of 100000 runs; no file was written; the same command with --resume goes on from there", SIGINT, true, {".precious.csv.zirpax-kept-runs"}},
    {"TerminateWritesNothing", {"--seed", "1", "--runs", "100000", "--csv", "precious.csv", "--summary", "s.txt"}, 143,
     "zirpax-batch: terminated after <N> of 100000 runs; no file was written; the same command with --resume goes on from there", SIGTERM, true, {".precious.csv.zirpax-kept-runs"}},
    // A failed write keeps the file it would have replaced; the movie's too.
    {"FullDiskKeepsTheTable", SmallRun({"--seed", "1", "--runs", "3", "--csv", "precious.csv", "--summary", "/dev/full"}), 1,
     "zirpax-batch: --summary: cannot write '/dev/full': No space left on device"},
    {"FullDiskForTheMovieKeepsTheTable", SmallRun({"--seed", "1", "--runs", "2", "--csv", "precious.csv", "--movie", "full.gif"}), 1,
     "zirpax-batch: --movie: cannot write 'full.gif': No space left on device"},
    // Faults of the values: one line in one style, nothing written.
    {"EmptySeed", SmallRun({"--seed", "", "--csv", "precious.csv"}), 2, "zirpax-batch: --seed: empty value"},
    {"RangeStepPastTwoToThe64", {"--persons", "10:10:18446744073709551612", "--csv", "precious.csv"}, 2,
     "zirpax-batch: --persons: range '10:10:18446744073709551612' has a STEP above 4998, the widest range of persons"},
    {"RangeStepOfTwoToThe64", {"--persons", "4000:5000:18446744073709551615", "--csv", "-", "--summary", "precious.csv"}, 2,
     "zirpax-batch: --persons: range '4000:5000:18446744073709551615' has a STEP above 4998, the widest range of persons"},
    {"RangeStepZero", {"--persons", "200:5000:0", "--csv", "precious.csv"}, 2,
     "zirpax-batch: --persons: range '200:5000:0' has STEP 0"},
    {"StepsZero", {"--steps", "0", "--persons", "1", "--csv", "precious.csv"}, 2, "zirpax-batch: --steps: 0 is not in 1..65535"},
    {"ThreadsZero", {"--threads", "0", "--csv", "precious.csv"}, 2, "zirpax-batch: --threads: 0 is not in 1..4294967295"},
    {"RunsMissing", {"--csv", "precious.csv", "--runs"}, 2, "zirpax-batch: --runs: missing value: R, a whole number in 1..4294967295, or auto"},
    {"MovieEveryZero", SmallRun({"--movie", "m.gif", "--movie-every", "0", "--csv", "precious.csv"}), 2,
     "zirpax-batch: --movie-every: 0 is not in 1..65535"},
    {"MovieDelayZero", SmallRun({"--movie", "m.gif", "--movie-delay", "0", "--csv", "precious.csv"}), 2,
     "zirpax-batch: --movie-delay: 0 is not in 10..655350"},
    {"MovieDelayNotHundredths", SmallRun({"--movie", "m.gif", "--movie-delay", "0105", "--csv", "precious.csv"}), 2,
     "zirpax-batch: --movie-delay: 105 ms is not a multiple of 10 ms (a GIF counts hundredths of a second)"},
    {"GivenTwice", {"--steps", "10", "--csv", "precious.csv", "--steps", "20"}, 2, "zirpax-batch: --steps: given more than once"},
    // Qt's runtime directory cannot be made there; the picture needs none.
    {.Name = "PictureWhereQtHasNoRuntimeFolder", .Args = SmallRun({"--seed", "1", "--runs", "2", "--plot", "p.png", "--csv", "precious.csv"}),
     .ExitCode = 0, .Kept = false, .Created = {"p.png"}, .How = {.Environment = {"HOME=/proc", "TMPDIR=/proc", "XDG_RUNTIME_DIR="}}},
    // Without the pictures' module a picture is refused before any file is made; every
    // other command never loads it.
    {.Name = "PlotWithoutThePicturesModule", .Args = SmallRun({"--seed", "1", "--runs", "2", "--plot", "p.svg", "--csv", "precious.csv"}), .ExitCode = 1,
     .Message = "zirpax-batch: the pictures of --plot, --sensitivity-plot and --movie need /nowhere/zirpax-batch-pictures.so, which cannot be loaded: <...>",
     .How = {.Environment = {"ZIRPAX_BATCH_PICTURES=/nowhere/zirpax-batch-pictures.so"}}},
    {.Name = "MovieWithoutThePicturesModule", .Args = SmallRun({"--seed", "1", "--runs", "2", "--movie", "m.gif", "--csv", "precious.csv"}), .ExitCode = 1,
     .Message = "zirpax-batch: the pictures of --plot, --sensitivity-plot and --movie need /nowhere/zirpax-batch-pictures.so, which cannot be loaded: <...>",
     .How = {.Environment = {"ZIRPAX_BATCH_PICTURES=/nowhere/zirpax-batch-pictures.so"}}},
    {.Name = "SensitivityPlotWithoutThePicturesModule", .Args = {"--seed", "1", "--design", "sobol:2", "--persons", "20:400", "--steps", "20", "--runs", "2", "--sensitivity-plot", "s.svg", "--csv", "precious.csv"}, .ExitCode = 1,
     .Message = "zirpax-batch: the pictures of --plot, --sensitivity-plot and --movie need /nowhere/zirpax-batch-pictures.so, which cannot be loaded: <...>",
     .How = {.Environment = {"ZIRPAX_BATCH_PICTURES=/nowhere/zirpax-batch-pictures.so"}}},
    {.Name = "MergePlotWithoutThePicturesModule", .Args = {"merge", "--plot", "p.png", "i0.csv", "i1.csv", "i2.csv"}, .ExitCode = 1,
     .Message = "zirpax-batch: the pictures of --plot, --sensitivity-plot and --movie need /nowhere/zirpax-batch-pictures.so, which cannot be loaded: <...>",
     .Setup = Shards(), .How = {.Environment = {"ZIRPAX_BATCH_PICTURES=/nowhere/zirpax-batch-pictures.so"}}},
    {.Name = "NoPictureNeedsNoPicturesModule", .Args = SmallRun({"--seed", "1", "--runs", "2", "--csv", "precious.csv", "--statistics", "st.csv"}), .ExitCode = 0,
     .Kept = false, .Created = {"st.csv"}, .How = {.Environment = {"ZIRPAX_BATCH_PICTURES=/nowhere/zirpax-batch-pictures.so"}}},
    {.Name = "ModuleWithoutTheEntryPoint", .Args = SmallRun({"--seed", "1", "--runs", "2", "--plot", "p.svg", "--csv", "precious.csv"}), .ExitCode = 1,
     .Message = "zirpax-batch: the pictures of --plot, --sensitivity-plot and --movie need " ZIRPAX_NOT_PICTURES ", which lacks its entry point zirpax_batch_pictures",
     .How = {.Environment = {"ZIRPAX_BATCH_PICTURES=" ZIRPAX_NOT_PICTURES}}},
    {"FlagGivenTwice", {"--final", "--csv", "precious.csv", "--final"}, 2, "zirpax-batch: --final: given more than once"},
    {"ResumeGivenTwice", {"--resume", "--csv", "precious.csv", "--resume"}, 2, "zirpax-batch: --resume: given more than once"},
    {"FinalWithEveryOne", {"--final", "--every", "1", "--csv", "precious.csv"}, 2,
     "zirpax-batch: --final: keeps only the last step, so not with --every"},
    {"StrayArguments", {"a", "b", "c", "-x"}, 2, "zirpax-batch: not expected: a b c -x; try 'zirpax-batch --help'"},
    // The progress line never shares a line with output on the same terminal.
    {"ProgressOnItsOwnLine", SmallRun({"--seed", "1", "--runs", "300", "--summary", "-"}), 0, "", 0, true, {}, true},
    // A run that succeeds replaces the file, through a link too, and leaves no temporary.
    {"SuccessReplacesThroughALink", SmallRun({"--seed", "1", "--runs", "3", "--csv", "link-to-precious", "--summary", "s.txt"}), 0,
     "", 0, false, {"s.txt"}},
    // Leading zeros are decimal: 0100 steps are 100, not 64.
    {"LeadingZerosAreDecimal", {"--persons", "050", "--seed", "1", "--runs", "03", "--steps", "010", "--csv", "link-to-precious", "--movie-delay", "0100", "--movie", "m.gif"}, 0,
     "", 0, false, {"m.gif"}},
    // An output that is one of merge's tables, however spelled, is refused.
    {.Name = "MergeOutputIsItsInput", .Args = {"merge", "--summary", "i1.csv", "i0.csv", "i1.csv", "i2.csv"}, .ExitCode = 2,
     .Message = "zirpax-batch: --summary 'i1.csv' is the table 'i1.csv' that merge reads; give the output another name", .Setup = Shards()},
    {.Name = "MergeOutputIsItsInputByALink", .Args = {"merge", "--csv", "./link-to-i2", "i0.csv", "i1.csv", "i2.csv"}, .ExitCode = 2,
     .Message = "zirpax-batch: --csv './link-to-i2' is the table 'i2.csv' that merge reads; give the output another name",
     .Setup = [](const std::string& f) { Shards()(f); fs::create_symlink("i2.csv", f + "/link-to-i2"); }},
    // A name of a descriptor is written through it, as '-' is: appending appends.
    {.Name = "DevStdoutOnAnAppendedFile", .Args = SmallRun({"--seed", "1", "--runs", "1", "--csv", "/dev/stdout"}), .ExitCode = 0,
     .Setup = [](const std::string& f) { WriteText(f + "/log", "a\nb\n"); }, .How = {.StdoutAppend = "log"}, .Changed = {"log"},
     .Also = [](const std::string& f, const TToolRun&) { EXPECT_EQ(ReadFile(f + "/log").rfind("a\nb\n# zirpax-batch --seed 1 ", 0), 0u); }},
    {.Name = "DevFdOnAnAppendedFile", .Args = SmallRun({"--seed", "1", "--runs", "1", "--csv", "/proc/self/fd/3"}), .ExitCode = 0,
     .Setup = [](const std::string& f) { WriteText(f + "/keep.txt", "kept\n"); }, .How = {.Fd3Append = "keep.txt"}, .Changed = {"keep.txt"},
     .Also = [](const std::string& f, const TToolRun&) { EXPECT_EQ(ReadFile(f + "/keep.txt").rfind("kept\n# zirpax-batch --seed 1 ", 0), 0u); }},
    // What cannot be replaced is found before any work, and nothing is replaced.
    {.Name = "AnotherUsersFileInAStickyFolder", .Args = SmallRun({"--seed", "1", "--runs", "2", "--csv", "mine.csv", "--summary", "theirs.csv"}), .ExitCode = 2,
     .Message = "zirpax-batch: --summary: cannot replace 'theirs.csv': it belongs to another user, and its folder '<F>' is sticky (only owners replace their files there)",
     .Setup = [](const std::string& f) {
         chmod(f.c_str(), 01777);
         WriteText(f + "/mine.csv", "mine\n");
         ASSERT_EQ(chown((f + "/mine.csv").c_str(), Nobody(), static_cast<gid_t>(-1)), 0);
         WriteText(f + "/theirs.csv", "theirs\n");
         chmod((f + "/theirs.csv").c_str(), 0666);
     }, .How = {.AsNobody = true}, .NeedsRoot = true},
    {.Name = "AReadOnlyFileIsNotReplaced", .Args = SmallRun({"--seed", "1", "--runs", "2", "--summary", "s.csv", "--csv", "ro.csv"}), .ExitCode = 2,
     .Message = "zirpax-batch: --csv: cannot replace 'ro.csv': the file is read-only for you (Permission denied)",
     .Setup = [](const std::string& f) { chmod(f.c_str(), 0777); WriteText(f + "/ro.csv", "ro\n"); chmod((f + "/ro.csv").c_str(), 0444); },
     .How = {.AsNobody = true}, .NeedsRoot = true},
    {.Name = "AReplacedFileKeepsModeAndOwner", .Args = SmallRun({"--seed", "1", "--runs", "2", "--csv", "users.csv"}), .ExitCode = 0,
     .Setup = [](const std::string& f) {
         WriteText(f + "/users.csv", "the user's\n");
         ASSERT_EQ(chown((f + "/users.csv").c_str(), Nobody(), static_cast<gid_t>(-1)), 0);
         chmod((f + "/users.csv").c_str(), 0640);
     }, .Changed = {"users.csv"}, .Also = [](const std::string& f, const TToolRun&) {
         struct stat info{};
         ASSERT_EQ(stat((f + "/users.csv").c_str(), &info), 0);
         EXPECT_EQ(info.st_uid, Nobody());
         EXPECT_EQ(info.st_mode & 07777, 0640u);
         EXPECT_EQ(ReadFile(f + "/users.csv").rfind("# zirpax-batch --seed 1 ", 0), 0u);
     }, .NeedsRoot = true},
    // A rename that still fails names the files already replaced.
    {.Name = "CommitFailingMidwayNamesWhatWasReplaced", .Args = {"--seed", "1", "--runs", "300", "--csv", "t.csv", "--summary", "s.csv"}, .ExitCode = 1,
     .Message = "zirpax-batch: --summary: cannot replace 's.csv': Is a directory; already replaced: --csv 't.csv'", .Created = {"s.csv", "t.csv"},
     .How = {.AtWork = [](const std::string& f) { fs::create_directory(f + "/s.csv"); }}},
    // SIGHUP and SIGPIPE end a run as SIGTERM does, leaving no temporary.
    {.Name = "HangUpWritesNothing", .Args = {"--seed", "1", "--runs", "100000", "--csv", "precious.csv", "--summary", "s.txt"}, .ExitCode = 129,
     .Message = "zirpax-batch: hung up after <N> of 100000 runs; no file was written; the same command with --resume goes on from there", .Signal = SIGHUP,
     .Created = {".precious.csv.zirpax-kept-runs"}},
    {.Name = "ClosedPipeWritesNothing", .Args = {"--seed", "1", "--runs", "300", "--csv", "-", "--summary", "precious.csv"}, .ExitCode = 141,
     .Message = "zirpax-batch: stopped by a closed pipe after <N> of 300 runs; no file was written; standard output is incomplete; outputs on standard output, a pipe or a device cannot be resumed",
     .How = {.Stdout = TOutputEnd::ClosedPipe}},
    {.Name = "MergeIntoAClosedPipeWritesNothing", .Args = {"merge", "--csv", "-", "--summary", "s.csv", "i0.csv", "i1.csv", "i2.csv"}, .ExitCode = 141,
     .Message = "zirpax-batch: stopped by a closed pipe after 3 of 3 runs; no file was written; standard output is incomplete",
     .Setup = Shards(), .How = {.Stdout = TOutputEnd::ClosedPipe}},
    // Kept runs checked as merge checks a table: one damaged after it was kept is played
    // again; one whose checksum was made to fit its forged rows refuses the command, and
    // every kept run stays.
    {.Name = "KeptRunDamagedIsPlayedAgain", .Args = With(Stopped, {"--resume"}), .Created = {"s.csv", "t.csv.gz"},
     .Setup = KeptBy(Stopped, KeptOfT, [](auto& lines) { ChangeFirstKeptRun(lines, [](auto& run) { run[0] = "0,11,200,0,0,59,59,0,7,4000,0,0,198,0"; }, false); }),
     .Also = AsOneProcess(Stopped, {"s.csv", "t.csv.gz"}), .Removed = {KeptOfT}},
    {.Name = "KeptRowForgedWithItsChecksumRefused", .Args = With(Stopped, {"--resume"}), .ExitCode = 2,
     .Message = "zirpax-batch: --resume: the runs kept in .t.csv.gz.zirpax-kept-runs hold a run that this command never plays (.t.csv.gz.zirpax-kept-runs:5: the counts do not add up to the 198 ordinary persons or berta_reached is not 0 or 1: '0,11,200,0,0,59,59,0,7,4000,0,0,198,0'): they are left as they are; remove them, or run the command without --resume to start it anew",
     .Setup = KeptBy(Stopped, KeptOfT, [](auto& lines) { ChangeFirstKeptRun(lines, [](auto& run) { run[0] = "0,11,200,0,0,59,59,0,7,4000,0,0,198,0"; }, true); })},
    {.Name = "KeptOutcomeForgedWithItsChecksumRefused", .Args = With(Stopped, {"--resume"}), .ExitCode = 2,
     .Message = "zirpax-batch: --resume: the runs kept in .t.csv.gz.zirpax-kept-runs hold a run that this command never plays (.t.csv.gz.zirpax-kept-runs:<N>: the summary's row of run 0 of persons 200, Anton at 0,0, Berta at 59,59 does not agree with its table's rows: <...>",
     .Setup = KeptBy(Stopped, KeptOfT, [](auto& lines) { ChangeFirstKeptRun(lines, [](auto& run) { run.back() = "=0,7,4000,0,0,198,600,0,,0,,0"; }, true); })},
    {.Name = "KeptOutcomeAloneForgedWithItsChecksumRefused", .Args = {"--seed", "11", "--runs", "100000", "--persons", "200", "--steps", "600", "--summary", "s.csv", "--resume"}, .ExitCode = 2,
     .Message = "zirpax-batch: --resume: the runs kept in .s.csv.zirpax-kept-runs hold a run that this command never plays (.s.csv.zirpax-kept-runs:5: the counts do not add up to the 198 ordinary persons or berta_reached is not 0 or 1: '0,11,200,0,0,59,59,0,600,4000,0,0,198,1'): they are left as they are; remove them, or run the command without --resume to start it anew",
     .Setup = KeptBy({"--seed", "11", "--runs", "100000", "--persons", "200", "--steps", "600", "--summary", "s.csv"}, ".s.csv.zirpax-kept-runs", [](auto& lines) { ChangeFirstKeptRun(lines, [](auto& run) { run.back() = "=0,7,4000,0,0,198,600,0,,0,,0"; }, true); })},
    {.Name = "KeptRunsOfAnOlderFormRefused", .Args = With(Stopped, {"--resume"}), .ExitCode = 2,
     .Message = "zirpax-batch: --resume: the runs kept in .t.csv.gz.zirpax-kept-runs are kept in form 1, this zirpax-batch reads form 4 only: run the command without --resume to start it anew",
     .Setup = [](const std::string& f) { WriteDeflated(f + "/" + KeptOfT, "# zirpax-batch kept runs\n# version " ZIRPAX_VERSION "\n# command x\n# seed 11\n=0\n"); }},
    // A kept name that is no regular file is refused before it is opened; nothing waits
    // on a FIFO or reads a device for ever, and no signal is needed to end the command.
    {.Name = "FifoAtTheKeptNameRefused", .Args = With(Stopped, {"--resume"}), .ExitCode = 2,
     .Message = "zirpax-batch: .t.csv.gz.zirpax-kept-runs is a FIFO, not a regular file: zirpax-batch keeps this command's runs under that name; remove it, or give the first output another name",
     .Setup = [](const std::string& f) { mkfifo((f + "/" + KeptOfT).c_str(), 0600); }},
    {.Name = "FifoAtTheKeptNameRefusedByADryRun", .Args = With(Stopped, {"--dry-run", "--resume"}), .ExitCode = 2,
     .Message = "zirpax-batch: .t.csv.gz.zirpax-kept-runs is a FIFO, not a regular file: zirpax-batch keeps this command's runs under that name; remove it, or give the first output another name",
     .Setup = [](const std::string& f) { mkfifo((f + "/" + KeptOfT).c_str(), 0600); }},
    {.Name = "FifoAtTheKeptNameRefusedWithoutResume", .Args = Stopped, .ExitCode = 2,
     .Message = "zirpax-batch: .t.csv.gz.zirpax-kept-runs is a FIFO, not a regular file: zirpax-batch keeps this command's runs under that name; remove it, or give the first output another name",
     .Setup = [](const std::string& f) { mkfifo((f + "/" + KeptOfT).c_str(), 0600); }},
    {.Name = "FifoAtTheKeptNameRefusedByADryRunWithoutResume", .Args = With(Stopped, {"--dry-run"}), .ExitCode = 2,
     .Message = "zirpax-batch: .t.csv.gz.zirpax-kept-runs is a FIFO, not a regular file: zirpax-batch keeps this command's runs under that name; remove it, or give the first output another name",
     .Setup = [](const std::string& f) { mkfifo((f + "/" + KeptOfT).c_str(), 0600); }},
    {.Name = "DeviceLinkAtTheKeptNameRefused", .Args = With(Stopped, {"--resume"}), .ExitCode = 2,
     .Message = "zirpax-batch: .t.csv.gz.zirpax-kept-runs is a symbolic link, not a regular file: zirpax-batch keeps this command's runs under that name; remove it, or give the first output another name",
     .Setup = [](const std::string& f) { fs::create_symlink("/dev/zero", f + "/" + KeptOfT); }},
    // The names the tool keeps for its own files are no output's.
    {.Name = "OutputNamedLikeKeptRunsRefused", .Args = SmallRun({"--seed", "1", "--runs", "3", "--csv", "t.csv.gz", "--summary", ".t.csv.gz.zirpax-kept-runs"}), .ExitCode = 2,
     .Message = "zirpax-batch: --summary: '.t.csv.gz.zirpax-kept-runs' is a name zirpax-batch keeps for its own files (kept runs and temporaries): give the output another name"},
    {.Name = "OutputNamedLikeAFreshKeptFileRefused", .Args = SmallRun({"--seed", "1", "--runs", "3", "--csv", "sub/../.t.csv.zirpax-kept-runs.new"}), .ExitCode = 2,
     .Message = "zirpax-batch: --csv: 'sub/../.t.csv.zirpax-kept-runs.new' is a name zirpax-batch keeps for its own files (kept runs and temporaries): give the output another name",
     .Setup = [](const std::string& f) { fs::create_directory(f + "/sub"); }},
    {.Name = "OutputNamedLikeATemporaryRefused", .Args = SmallRun({"--seed", "1", "--runs", "3", "--csv", "t.csv", "--summary", ".s.csv.zirpax-Ab12Cd"}), .ExitCode = 2,
     .Message = "zirpax-batch: --summary: '.s.csv.zirpax-Ab12Cd' is a name zirpax-batch keeps for its own files (kept runs and temporaries): give the output another name"},
    {.Name = "LinkToKeptRunsAsAnOutputRefused", .Args = SmallRun({"--seed", "1", "--runs", "3", "--csv", "t.csv.gz", "--summary", "s.csv"}), .ExitCode = 2,
     .Message = "zirpax-batch: --summary: 's.csv' is a name zirpax-batch keeps for its own files (kept runs and temporaries): give the output another name",
     .Setup = [](const std::string& f) { WriteText(f + "/.x.zirpax-kept-runs", "kept"); fs::create_symlink(".x.zirpax-kept-runs", f + "/s.csv"); }},
    // Two long output names alike in their first 240 bytes: the second command leaves
    // the first one's kept runs be.
    {.Name = "LongNamesKeepTheirRunsApart", .Args = SmallRun({"--seed", "12", "--runs", "3", "--csv", LongStart + "-two.csv"}), .Created = {LongStart + "-two.csv"},
     .Setup = [](const std::string& f) { KeptBy({"--seed", "1", "--runs", "100000", "--csv", LongStart + "-one.csv"}, zirpax::tables::KeptRunsPath(LongStart + "-one.csv"))(f); }},
    // The kept runs of --csv t.csv.gz are those of --csv ./t.csv.gz.
    {.Name = "ResumeUnderAnotherSpellingOfTheOutput", .Args = {"--seed", "11", "--runs", "600", "--persons", "200:1000:400", "--steps", "600", "--stop-when", "deniers>=30", "--every", "7", "--csv", "./t.csv.gz", "--summary", "s.csv", "--resume"},
     .Created = {"s.csv", "t.csv.gz"},
     .Setup = [](const std::string& f) {
         KeptBy(Stopped, KeptOfT)(f);
         const TToolRun plan = RunTool({"--seed", "11", "--runs", "600", "--persons", "200:1000:400", "--steps", "600", "--stop-when", "deniers>=30", "--every", "7", "--csv", "./t.csv.gz", "--summary", "s.csv", "--resume", "--dry-run"}, {.Folder = f});
         EXPECT_NE(plan.Out.find("resume: " + std::to_string(WholeKeptRuns(f + "/" + KeptOfT)) + " runs kept in './.t.csv.gz.zirpax-kept-runs' are taken"), std::string::npos) << plan.Out << plan.Err;
     },
     .Also = AsOneProcess(Stopped, {"s.csv", "t.csv.gz"}), .Removed = {KeptOfT}},
    // A call blocked on a FIFO or a full pipe ends on a signal.
    {.Name = "FifoNobodyWritesInterrupted", .Args = {"merge", "--csv", "o.csv", "i0.csv", "ff", "i2.csv"}, .ExitCode = 130,
     .Message = "zirpax-batch: interrupted; no file was written", .Signal = SIGINT,
     .Setup = [](const std::string& f) { Shards()(f); mkfifo((f + "/ff").c_str(), 0600); }, .How = {.SignalWhenBlockedIn = TBlockedIn::FifoOpen}},
    {.Name = "PointsFifoNobodyWritesInterrupted", .Args = {"--points", "pp.csv", "--steps", "20", "--seed", "1", "--runs", "2", "--summary", "s.csv"}, .ExitCode = 130,
     .Message = "zirpax-batch: interrupted; no file was written", .Signal = SIGINT,
     .Setup = [](const std::string& f) { mkfifo((f + "/pp.csv").c_str(), 0600); }, .How = {.SignalWhenBlockedIn = TBlockedIn::FifoOpen}},
    {.Name = "FifoNobodyReadsTerminated", .Args = SmallRun({"--seed", "1", "--runs", "2", "--csv", "ff", "--summary", "s.csv"}), .ExitCode = 143,
     .Message = "zirpax-batch: terminated; no file was written", .Signal = SIGTERM,
     .Setup = [](const std::string& f) { mkfifo((f + "/ff").c_str(), 0600); }, .How = {.SignalWhenBlockedIn = TBlockedIn::FifoOpen}},
    {.Name = "FullPipeTerminated", .Args = {"--seed", "1", "--runs", "100000", "--csv", "-", "--summary", "s.csv"}, .ExitCode = 143,
     .Message = "zirpax-batch: terminated after <N> of 100000 runs; no file was written; standard output is incomplete; outputs on standard output, a pipe or a device cannot be resumed", .Signal = SIGTERM,
     .How = {.SignalWhenBlockedIn = TBlockedIn::StandardOutput, .Stdout = TOutputEnd::UnreadPipe}},
    // merge reads standard input, once.
    {.Name = "MergeReadsStandardInput", .Args = {"merge", "--csv", "o.csv", "i0.csv", "-", "i2.csv"}, .ExitCode = 0,
     .Created = {"o.csv"}, .Setup = Shards(), .How = {.Stdin = "i1.csv"},
     .Also = [](const std::string& f, const TToolRun&) { EXPECT_EQ(ReadFile(f + "/o.csv"), ReadFile(f + "/whole.csv")); }},
    {.Name = "MergeReadsDevStdin", .Args = {"merge", "--csv", "o.csv", "/dev/stdin", "i0.csv", "i1.csv"}, .ExitCode = 0,
     .Created = {"o.csv"}, .Setup = Shards(), .How = {.Stdin = "i2.csv"},
     .Also = [](const std::string& f, const TToolRun&) { EXPECT_EQ(ReadFile(f + "/o.csv"), ReadFile(f + "/whole.csv")); }},
    {.Name = "StandardInputTwice", .Args = {"merge", "--csv", "o.csv", "-", "i1.csv", "-"}, .ExitCode = 2,
     .Message = "zirpax-batch: TABLE: '-' (standard input) is given more than once; it can be read once", .Setup = Shards()},
    // A line without an end is refused as it grows.
    {.Name = "EndlessLine", .Args = {"merge", "--csv", "o.csv", "/dev/zero"}, .ExitCode = 2,
     .Message = "zirpax-batch: /dev/zero:1: the line is longer than 4096 bytes, which no row of a table is"},
    // With standard error closed, the seed's line goes nowhere, not into the table.
    {.Name = "StandardErrorClosed", .Args = SmallRun({"--runs", "1", "--csv", "t.csv"}), .ExitCode = 0, .Created = {"t.csv"},
     .How = {.CloseStderr = true},
     .Also = [](const std::string& f, const TToolRun&) { EXPECT_EQ(ReadFile(f + "/t.csv").rfind("# zirpax-batch --seed ", 0), 0u); }},
    // Rows no run can have.
    {.Name = "BertaReachedFalls", .Args = {"merge", "--csv", "o.csv", "i0.csv", "i1.csv", "i2.csv"}, .ExitCode = 2,
     .Message = "zirpax-batch: i1.csv:<N>: berta_reached falls from 1 to 0, which it never does within a run: '<...>",
     .Setup = ShardsWithRow([](const auto& b, const auto& n) { return !b.empty() && n[0] > 1 && b[5] == 1 && n[5] == 1; },
                            [](auto& n) { n[5] = 0; })},
    {.Name = "DeniersBeforeBerta", .Args = {"merge", "--csv", "o.csv", "i0.csv", "i1.csv", "i2.csv"}, .ExitCode = 2,
     .Message = "zirpax-batch: i1.csv:<N>: deniers before the rumour reached Berta, which no run has: '<...>",
     .Setup = ShardsWithRow([](const auto&, const auto& n) { return n[5] == 0 && n[4] > 0; },
                            [](auto& n) { ++n[2]; --n[4]; })},
    {.Name = "PassiveAfterBerta", .Args = {"merge", "--csv", "o.csv", "i0.csv", "i1.csv", "i2.csv"}, .ExitCode = 2,
     .Message = "zirpax-batch: i1.csv:<N>: passive persons after the rumour reached Berta, which no run has: '<...>",
     .Setup = ShardsWithRow([](const auto&, const auto& n) { return n[5] == 1 && n[1] > 0; },
                            [](auto& n) { --n[1]; ++n[3]; })},
    // Messages: one line of plain text, the right words.
    {.Name = "CarriageReturnShownEscaped", .Args = {"merge", "--csv", "o.csv", "crlf.csv"}, .ExitCode = 2,
     .Message = "zirpax-batch: crlf.csv:1: the experiment's line is malformed: --shard: '0/3\\r' is not a shard I/K of two whole numbers",
     .Setup = [](const std::string& f) {
         Shards()(f);
         std::string text;
         for (const char c : ReadFile(f + "/i0.csv")) {
             if (c == '\n')
                 text.push_back('\r');
             text.push_back(c);
         }
         WriteText(f + "/crlf.csv", text);
     }},
    {.Name = "CorruptGzipNamedOnce", .Args = {"merge", "--csv", "o.csv", "bad.csv.gz"}, .ExitCode = 2,
     .Message = "zirpax-batch: bad.csv.gz: cannot read: corrupt gzip data (<...>",
     .Setup = [](const std::string& f) { WriteText(f + "/bad.csv.gz", std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10) + "not deflate at all"); }},
    {.Name = "WritableFileInAReadOnlyFolder", .Args = SmallRun({"--seed", "1", "--runs", "2", "--csv", "ro/w.csv"}), .ExitCode = 2,
     .Message = "zirpax-batch: --csv: cannot write 'ro/w.csv': no temporary file can be made in the folder '<F>/ro' (Permission denied)",
     .Setup = [](const std::string& f) {
         chmod(f.c_str(), 0755);
         fs::create_directory(f + "/ro");
         WriteText(f + "/ro/w.csv", "w\n");
         chmod((f + "/ro/w.csv").c_str(), 0666);
         chmod((f + "/ro").c_str(), 0555);
     }, .How = {.AsNobody = true}, .NeedsRoot = true},
    {.Name = "NameOf250Characters", .Args = SmallRun({"--seed", "1", "--runs", "2", "--csv", std::string(246, 'n') + ".csv"}), .ExitCode = 0,
     .Created = {std::string(246, 'n') + ".csv"}},
    {.Name = "InterruptedStandardOutputIsIncomplete", .Args = {"--seed", "1", "--runs", "100000", "--csv", "-", "--summary", "s.txt"}, .ExitCode = 130,
     .Message = "zirpax-batch: interrupted after <N> of 100000 runs; no file was written; standard output is incomplete; outputs on standard output, a pipe or a device cannot be resumed", .Signal = SIGINT},
    {.Name = "HelpOnAFullDisk", .Args = {"--help"}, .ExitCode = 1,
     .Message = "zirpax-batch: cannot write the help to standard output: No space left on device", .How = {.StdoutAppend = "/dev/full"}},
    {.Name = "PlotNamedOnlyByItsEnding", .Args = SmallRun({"--plot", ".svg"}), .ExitCode = 2,
     .Message = "zirpax-batch: --plot: '.svg' is only an ending; give the file a name before it"},
    {.Name = "EndingsInAnyCase", .Args = SmallRun({"--seed", "1", "--runs", "2", "--movie", "m.GIF", "--plot", "p.SVG", "--csv", "t.CSV.GZ"}), .ExitCode = 0,
     .Created = {"m.GIF", "p.SVG", "t.CSV.GZ"},
     .Also = [](const std::string& f, const TToolRun&) { EXPECT_EQ(ReadFile(f + "/t.CSV.GZ").substr(0, 2), "\x1f\x8b"); }},
    {.Name = "MovieEveryPastTheSteps", .Args = SmallRun({"--movie", "m.gif", "--movie-every", "21", "--csv", "precious.csv"}), .ExitCode = 2,
     .Message = "zirpax-batch: --movie-every: 21 is more than the 20 steps of a run; the movie would show the start alone"},
    // A dry run checks as a run does and writes nothing.
    {.Name = "DryRunWritesNothing", .Args = SmallRun({"--seed", "1", "--runs", "2", "--dry-run", "--csv", "precious.csv", "--summary", "s.csv"}), .ExitCode = 0,
     .Also = [](const std::string&, const TToolRun& run) {
         EXPECT_NE(run.Out.find("\noutput --csv 'precious.csv': replaces the file (mode 0644"), std::string::npos) << run.Out;
         EXPECT_NE(run.Out.find("\noutput --summary 's.csv': a new file\n"), std::string::npos) << run.Out;
         EXPECT_NE(run.Out.find("\nplot: possible\n"), std::string::npos) << run.Out;
     }},
    {.Name = "DryRunRefusesAsARunDoes", .Args = SmallRun({"--dry-run", "--csv", "precious.csv", "--summary", "/nonexistent/s.txt"}), .ExitCode = 2,
     .Message = "zirpax-batch: --summary: cannot write '/nonexistent/s.txt': No such file or directory"},
    {.Name = "DryRunListsTheSensitivityPlot", .Args = {"--seed", "1", "--design", "sobol:2", "--persons", "20:400", "--steps", "20", "--runs", "2", "--dry-run", "--sensitivity-plot", "s.PNG"}, .ExitCode = 0,
     .Also = [](const std::string&, const TToolRun& run) {
         EXPECT_NE(run.Out.find("\noutput --sensitivity-plot 's.PNG': a new file\n"), std::string::npos) << run.Out;
     }},
    // The runs of a design with its picture alone are kept for --resume as with the table.
    {.Name = "InterruptWritesNoSensitivityPlot", .Args = {"--seed", "1", "--design", "sobol:2", "--persons", "20:400", "--final", "--runs", "20000", "--sensitivity-plot", "s.svg", "--csv", "precious.csv"}, .ExitCode = 130,
     .Message = "zirpax-batch: interrupted after <N> of 120000 runs; no file was written; the same command with --resume goes on from there", .Signal = SIGINT, .Created = {".s.svg.zirpax-kept-runs"}},
    {.Name = "MergeSensitivityPlotOfNoDesign", .Args = {"merge", "--sensitivity-plot", "s.svg", "i0.csv", "i1.csv", "i2.csv"}, .ExitCode = 2,
     .Message = "zirpax-batch: --sensitivity-plot: indices need the points of a Sobol design: give --design sobol:N with a range in --persons, --anton or --berta", .Setup = Shards()},
    {.Name = "MergeDryRunReadsEveryRow", .Args = {"merge", "--dry-run", "--csv", "o.csv", "i0.csv", "i1.csv", "i2.csv"}, .ExitCode = 2,
     .Message = "zirpax-batch: i1.csv:<N>: deniers before the rumour reached Berta, which no run has: '<...>",
     .Setup = ShardsWithRow([](const auto&, const auto& n) { return n[5] == 0 && n[4] > 0; },
                            [](auto& n) { ++n[2]; --n[4]; })},
    // The sensitivity indices of this design keep 2 GB; 1 GB of address space runs out
    // while the outputs are set up.
    {.Name = "OutOfMemoryIsOneLine", .Args = {"--seed", "1", "--design", "sobol:8192", "--persons", "2:5000", "--anton", "0,0:59,59", "--berta", "0,0:59,59", "--sensitivity", "s.csv", "--summary", "precious.csv"}, .ExitCode = 1,
     .Message = "zirpax-batch: out of memory: the experiment needs more than this process may use; give a smaller one, or raise the limit (ulimit -v, the job's memory)",
     .How = {.AddressSpaceLimit = 1ull << 30}},
};
// clang-format on

class Fault : public testing::TestWithParam<TFault>
{
};

// A row is named by its name, not its bytes, when it fails.
void PrintTo(const TFault& fault, std::ostream* out)
{
    *out << fault.Name;
}

} // namespace

// The exit code, the one line on standard error, the user's file byte for byte, and the
// folder without a temporary left over.
TEST_P(Fault, LeavesTheUsersFilesAsTheyWere)
{
    const TFault& fault = GetParam();
    if (fault.NeedsRoot && geteuid() != 0)
        GTEST_SKIP() << "needs root, for a second user";
#if defined(__SANITIZE_ADDRESS__)
    if (fault.How.AddressSpaceLimit)
        GTEST_SKIP() << "AddressSanitizer maps far more than any such limit";
#endif
    std::string line;
    for (const std::string& a : fault.Args)
        line += " '" + a + "'";
    SCOPED_TRACE("zirpax-batch" + line);
    TScratchFolder scratch;
    FillFolder(scratch.Path);
    if (fault.Setup)
        fault.Setup(scratch.Path);
    const std::map<std::string, TEntry> before = Snapshot(scratch.Path);
    std::vector<std::string> expected;
    for (const auto& [name, entry] : before)
        expected.push_back(name);
    expected.insert(expected.end(), fault.Created.begin(), fault.Created.end());
    std::erase_if(expected, [&](const std::string& name) {
        return std::ranges::count(fault.Removed, name) > 0;
    });
    std::sort(expected.begin(), expected.end());

    TToolSetup how = fault.How;
    how.Folder = scratch.Path;
    how.Signal = fault.Signal;
    const TToolRun run =
        fault.Terminal ? RunToolOnTerminal(fault.Args, scratch.Path) : RunTool(fault.Args, how);
    EXPECT_FALSE(run.Hung) << "still running after " << how.DeadlineSeconds << " s";
    EXPECT_FALSE(run.Missed) << "ended before the moment the row is about";
    if (fault.Terminal) {
        const std::vector<std::string> lines = VisibleLines(run.Out);
        const auto rows = std::ranges::count_if(
            lines, [](const std::string& l) { return l.rfind("0,1,", 0) == 0; });
        EXPECT_EQ(rows, 300) << "a row per run";
        EXPECT_NE(run.Out.find("runs/s"), std::string::npos) << "no progress shown";
        // The bar alone on its line: "[###   ] 12/300 runs, 790.1 runs/s, 0:00:01 left".
        for (const std::string& l : lines) {
            if (l.find("runs/s") != std::string::npos) {
                EXPECT_TRUE(l.starts_with("[") && l.ends_with(" left")) << l;
            }
        }
    }

    EXPECT_EQ(run.ExitCode, fault.ExitCode) << run.Err;
    std::string message = fault.Message;
    if (const std::size_t folder = message.find("<F>"); folder != std::string::npos)
        message.replace(folder, 3, fs::canonical(scratch.Path).string());
    EXPECT_TRUE(Matches(run.Err, message.empty() ? "" : message + "\n")) << run.Err;
    // Every file as it was, with its mode and owner, but those the run rightly wrote;
    // nothing more than those it created, so no temporary either.
    const std::map<std::string, TEntry> after = Snapshot(scratch.Path);
    std::vector<std::string> names;
    for (const auto& [name, entry] : after)
        names.push_back(name);
    EXPECT_EQ(names, expected);
    for (const auto& [name, entry] : before) {
        const bool changed =
            std::ranges::count(fault.Changed, name) > 0 || (!fault.Kept && name == "precious.csv");
        if (!changed && after.contains(name)) {
            EXPECT_TRUE(after.at(name) == entry) << name << " changed";
        }
    }
    const std::string precious = ReadFile(scratch.File("precious.csv"));
    if (fault.Kept)
        EXPECT_EQ(precious, Precious);
    else
        EXPECT_EQ(precious.rfind("# zirpax-batch --seed 1 ", 0), 0u) << precious;
    EXPECT_TRUE(fs::is_symlink(scratch.File("link-to-precious")));
    EXPECT_TRUE(fs::is_symlink(scratch.File("stdout-link")));
    // A hard link is another name of the old file: a replaced file leaves it be.
    EXPECT_EQ(ReadFile(scratch.File("hard-to-precious")), Precious);
    if (fault.Also)
        fault.Also(scratch.Path, run);
}

INSTANTIATE_TEST_SUITE_P(Tool, Fault, testing::ValuesIn(Faults),
                         [](const testing::TestParamInfo<TFault>& row) { return row.param.Name; });

namespace {

// The names in `folder` of temporaries written for `name`.
std::vector<std::string> TemporariesOf(const std::string& folder, const std::string& name)
{
    std::vector<std::string> found;
    for (const std::string& entry : FolderContents(folder))
        // ".NAME.zirpax-" and six letters: not the runs kept for --resume.
        if (entry.starts_with("." + name + ".zirpax-") &&
            entry.size() == name.size() + std::string_view("..zirpax-XXXXXX").size())
            found.push_back(entry);
    return found;
}

// Waits, ten seconds at most, until the tool's temporary for `name` is there.
bool AwaitTemporary(const std::string& folder, const std::string& name)
{
    for (int i = 0; i < 1000 && TemporariesOf(folder, name).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !TemporariesOf(folder, name).empty();
}

} // namespace

// A killed run cannot remove its temporary; the next run into the folder does, as no
// process holds its lock any more. A living run's temporary, locked, is left alone.
TEST(Temporaries, AKilledRunsAreRemovedByTheNextRunALivingRunsKept)
{
    TScratchFolder scratch;
    const std::vector<std::string> longRun{"--seed", "1", "--runs", "100000", "--csv"};
    std::vector<std::string> killedArgs = longRun;
    killedArgs.push_back("killed.csv");
    const int killed = StartTool(killedArgs, scratch.Path);
    ASSERT_TRUE(AwaitTemporary(scratch.Path, "killed.csv"));
    kill(killed, SIGKILL);
    waitpid(killed, nullptr, 0);
    ASSERT_EQ(TemporariesOf(scratch.Path, "killed.csv").size(), 1u);

    std::vector<std::string> livingArgs = longRun;
    livingArgs.push_back("living.csv");
    const int living = StartTool(livingArgs, scratch.Path);
    ASSERT_TRUE(AwaitTemporary(scratch.Path, "living.csv"));
    const std::vector<std::string> held = TemporariesOf(scratch.Path, "living.csv");

    const TToolRun next =
        RunTool(SmallRun({"--seed", "1", "--runs", "1", "--csv", "next.csv"}), {scratch.Path});
    EXPECT_EQ(next.ExitCode, 0) << next.Err;
    EXPECT_TRUE(TemporariesOf(scratch.Path, "killed.csv").empty());
    EXPECT_EQ(TemporariesOf(scratch.Path, "living.csv"), held);

    kill(living, SIGTERM);
    int status = 0;
    waitpid(living, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 143);
    // Beside the output only what each run kept for --resume may stay (a kill may come
    // before there is any).
    std::vector<std::string> left = FolderContents(scratch.Path);
    std::erase_if(left, [](const std::string& name) {
        return name.ends_with(".zirpax-kept-runs") || name.ends_with(".zirpax-kept-runs.new");
    });
    EXPECT_EQ(left, std::vector<std::string>{"next.csv"});
}
