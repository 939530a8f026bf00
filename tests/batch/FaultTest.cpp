#include "RunTool.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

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

struct TFault
{
    const char* Name; // the test's own
    std::vector<std::string> Args;
    int ExitCode;
    std::string Message; // the one line on standard error; <N> stands for a number
    int Signal = 0;      // sent once the tool is at work
    bool Kept = true;    // precious.csv as it was; else it was replaced by the run
    std::vector<std::string> Created{};
    bool Terminal = false; // standard output and error on one terminal
};

// Whether `text` is `pattern` with each <N> in it a whole number.
bool Matches(std::string_view text, std::string_view pattern)
{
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
    // An interrupt writes nothing and says so.
    {"InterruptWritesNothing", {"--seed", "1", "--runs", "100000", "--csv", "precious.csv", "--summary", "s.txt", "--plot", "p.svg"}, 130,
     "zirpax-batch: interrupted after <N> of 100000 runs; no file was written", SIGINT},
    {"TerminateWritesNothing", {"--seed", "1", "--runs", "100000", "--csv", "precious.csv", "--summary", "s.txt"}, 143,
     "zirpax-batch: terminated after <N> of 100000 runs; no file was written", SIGTERM},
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
    {"RunsMissing", {"--csv", "precious.csv", "--runs"}, 2, "zirpax-batch: --runs: missing value: R, a whole number in 1..4294967295"},
    {"MovieEveryZero", SmallRun({"--movie", "m.gif", "--movie-every", "0", "--csv", "precious.csv"}), 2,
     "zirpax-batch: --movie-every: 0 is not in 1..65535"},
    {"MovieDelayZero", SmallRun({"--movie", "m.gif", "--movie-delay", "0", "--csv", "precious.csv"}), 2,
     "zirpax-batch: --movie-delay: 0 is not in 10..655350"},
    {"MovieDelayNotHundredths", SmallRun({"--movie", "m.gif", "--movie-delay", "0105", "--csv", "precious.csv"}), 2,
     "zirpax-batch: --movie-delay: 105 ms is not a multiple of 10 ms (a GIF counts hundredths of a second)"},
    {"GivenTwice", {"--steps", "10", "--csv", "precious.csv", "--steps", "20"}, 2, "zirpax-batch: --steps: given more than once"},
    {"StrayArguments", {"a", "b", "c", "-x"}, 2, "zirpax-batch: not expected: a b c -x"},
    // The progress line never shares a line with output on the same terminal.
    {"ProgressOnItsOwnLine", SmallRun({"--seed", "1", "--runs", "300", "--summary", "-"}), 0, "", 0, true, {}, true},
    // A run that succeeds replaces the file, through a link too, and leaves no temporary.
    {"SuccessReplacesThroughALink", SmallRun({"--seed", "1", "--runs", "3", "--csv", "link-to-precious", "--summary", "s.txt"}), 0,
     "", 0, false, {"s.txt"}},
    // Leading zeros are decimal: 0100 steps are 100, not 64.
    {"LeadingZerosAreDecimal", {"--persons", "050", "--seed", "1", "--runs", "03", "--steps", "010", "--csv", "link-to-precious", "--movie-delay", "0100", "--movie", "m.gif"}, 0,
     "", 0, false, {"m.gif"}},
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
    std::string line;
    for (const std::string& a : fault.Args)
        line += " '" + a + "'";
    SCOPED_TRACE("zirpax-batch" + line);
    TScratchFolder scratch;
    FillFolder(scratch.Path);
    std::vector<std::string> expected = FolderContents(scratch.Path);
    expected.insert(expected.end(), fault.Created.begin(), fault.Created.end());
    std::sort(expected.begin(), expected.end());

    const TToolRun run = fault.Terminal ? RunToolOnTerminal(fault.Args, scratch.Path)
                                        : RunTool(fault.Args, {scratch.Path, fault.Signal});
    if (fault.Terminal) {
        const std::vector<std::string> lines = VisibleLines(run.Out);
        const auto rows = std::ranges::count_if(
            lines, [](const std::string& l) { return l.rfind("1,", 0) == 0; });
        EXPECT_EQ(rows, 300 + 5) << "a row per run and five of statistics";
        EXPECT_NE(run.Out.find("runs/s"), std::string::npos) << "no progress shown";
        // The bar alone on its line: "[###   ] 12/300 runs, 790.1 runs/s, 0:00:01 left".
        for (const std::string& l : lines) {
            if (l.find("runs/s") != std::string::npos) {
                EXPECT_TRUE(l.starts_with("[") && l.ends_with(" left")) << l;
            }
        }
    }

    EXPECT_EQ(run.ExitCode, fault.ExitCode) << run.Err;
    EXPECT_TRUE(Matches(run.Err, fault.Message.empty() ? "" : fault.Message + "\n")) << run.Err;
    EXPECT_EQ(FolderContents(scratch.Path), expected);
    const std::string precious = ReadFile(scratch.File("precious.csv"));
    if (fault.Kept)
        EXPECT_EQ(precious, Precious);
    else
        EXPECT_EQ(precious.rfind("# zirpax-batch --seed 1 ", 0), 0u) << precious;
    EXPECT_TRUE(fs::is_symlink(scratch.File("link-to-precious")));
    EXPECT_TRUE(fs::is_symlink(scratch.File("stdout-link")));
    // A hard link is another name of the old file: a replaced file leaves it be.
    EXPECT_EQ(ReadFile(scratch.File("hard-to-precious")), Precious);
}

INSTANTIATE_TEST_SUITE_P(Tool, Fault, testing::ValuesIn(Faults),
                         [](const testing::TestParamInfo<TFault>& row) { return row.param.Name; });
