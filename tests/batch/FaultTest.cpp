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

} // namespace

// Every way the tool was found to lose or garble a user's file, or to say the wrong
// thing: the exit code, the one line on standard error, the user's file byte for byte,
// and the folder without a temporary left over.
TEST(Faults, RefusedFailedOrInterruptedRunsLeaveTheUsersFilesAsTheyWere)
{
    const std::vector<TFault> faults{
        // A refused run removes nothing, not even behind a link to standard output.
        {SmallRun({"--seed", "1", "--runs", "2", "--csv", "precious.csv", "--summary",
                   "/nonexistent/s.txt"}),
         2,
         "zirpax-batch: --summary: cannot write '/nonexistent/s.txt': No such file or directory"},
        {SmallRun({"--seed", "1", "--runs", "2", "--csv", "stdout-link", "--summary",
                   "/nonexistent/s.txt"}),
         2,
         "zirpax-batch: --summary: cannot write '/nonexistent/s.txt': No such file or directory"},
        {SmallRun({"--seed", "1", "--runs", "2", "--csv", "precious.csv", "--summary", "."}), 2,
         "zirpax-batch: --summary: cannot write '.': Is a directory"},
        // One file under two spellings.
        {SmallRun({"--seed", "1", "--runs", "20", "--csv", "same.txt", "--summary", "./same.txt"}),
         2, "zirpax-batch: --summary './same.txt' is the same file as --csv 'same.txt'"},
        {SmallRun({"--csv", "precious.csv", "--summary", "link-to-precious"}), 2,
         "zirpax-batch: --summary 'link-to-precious' is the same file as --csv 'precious.csv'"},
        {SmallRun({"--summary", "hard-to-precious", "--csv", "precious.csv"}), 2,
         "zirpax-batch: --csv 'precious.csv' is the same file as --summary 'hard-to-precious'"},
        {SmallRun({"--csv", "/dev/stdout", "--summary", "-"}), 2,
         "zirpax-batch: --summary '-' is the same file as --csv '/dev/stdout'"},
        {SmallRun({"--csv", "stdout-link", "--plot", "p.svg", "--summary", "-"}), 2,
         "zirpax-batch: --summary '-' is the same file as --csv 'stdout-link'"},
        // An interrupt writes nothing and says so.
        {{"--seed", "1", "--runs", "100000", "--csv", "precious.csv", "--summary", "s.txt",
          "--plot", "p.svg"},
         130,
         "zirpax-batch: interrupted after <N> of 100000 runs; no file was written",
         SIGINT},
        {{"--seed", "1", "--runs", "100000", "--csv", "precious.csv", "--summary", "s.txt"},
         143,
         "zirpax-batch: terminated after <N> of 100000 runs; no file was written",
         SIGTERM},
        // A failed write keeps the file it would have replaced.
        {SmallRun(
             {"--seed", "1", "--runs", "3", "--csv", "precious.csv", "--summary", "/dev/full"}),
         1, "zirpax-batch: --summary: cannot write '/dev/full': No space left on device"},
        // Empty values are refused, not taken for defaults.
        {SmallRun({"--seed", "", "--csv", "precious.csv"}), 2, "zirpax-batch: --seed: empty value"},
        {SmallRun({"--shard", ""}), 2, "zirpax-batch: --shard: empty value"},
        {SmallRun({"--persons", ""}), 2, "zirpax-batch: --persons: empty value"},
        {SmallRun({"--berta", ""}), 2, "zirpax-batch: --berta: empty value"},
        {SmallRun({"--threads", ""}), 2, "zirpax-batch: --threads: empty value"},
        {SmallRun({"--csv", ""}), 2, "zirpax-batch: --csv: empty value"},
        // A missing file name does not take the next option for one.
        {SmallRun({"--runs", "1", "--csv", "--summary"}), 2,
         "zirpax-batch: --csv: missing file name ('--summary' looks like an option)"},
        {SmallRun({"--runs", "1", "--plot=-x.svg"}), 2,
         "zirpax-batch: --plot: missing file name ('-x.svg' looks like an option)"},
        // Arguments are named in the order typed.
        {{"a", "b", "c", "-x"}, 2, "zirpax-batch: not expected: a b c -x"},
        {{"--steps", "0", "--persons", "1"},
         2,
         "zirpax-batch: --steps: Value 0 not in range 1 to 65535"},
        {{"--persons", "1", "--steps", "0"}, 2, "zirpax-batch: --persons: 1 is not in 2..5000"},
        // Every other bad value: one line, code 2, nothing touched.
        {{"--persons", "ten", "--csv", "precious.csv"},
         2,
         "zirpax-batch: --persons: 'ten' is not a whole number"},
        {{"--anton", "60,0"},
         2,
         "zirpax-batch: --anton: '60,0' lies outside the field: X and Y run 0..59"},
        {{"--berta", "0,x"},
         2,
         "zirpax-batch: --berta: '0,x' is not a cell X,Y of two whole numbers"},
        {{"--berta", "1,2,3"},
         2,
         "zirpax-batch: --berta: '1,2,3' is not a cell X,Y of two whole numbers"},
        {{"--runs", "-5"}, 2, "zirpax-batch: --runs: '-5' is not a whole number"},
        {{"--seed", "-1"}, 2, "zirpax-batch: --seed: '-1' is not a whole number"},
        {{"--threads", "0"}, 2, "zirpax-batch: --threads: Value 0 not in range 1 to 4294967295"},
        {{"--shard", "3/3"},
         2,
         "zirpax-batch: --shard: '3/3': I counts from 0 and must be below K"},
        {{"--shard", "0/0"},
         2,
         "zirpax-batch: --shard: '0/0': I counts from 0 and must be below K"},
        {{"--shard", "1"}, 2, "zirpax-batch: --shard: '1' is not a shard I/K of two whole numbers"},
        {{"--shard", "1/-2"},
         2,
         "zirpax-batch: --shard: '1/-2' is not a shard I/K of two whole numbers"},
        // Ranges of persons.
        {{"--persons", "200:5000"},
         2,
         "zirpax-batch: --persons: '200:5000' is neither a number N nor a range FROM:TO:STEP"},
        {{"--persons", "200:5000:200:1"},
         2,
         "zirpax-batch: --persons: '200:5000:200:1' is neither a number N nor a range "
         "FROM:TO:STEP"},
        {{"--persons", "200:x:10"},
         2,
         "zirpax-batch: --persons: 'x' in '200:x:10' is not a whole number"},
        {{"--persons", "200::10"},
         2,
         "zirpax-batch: --persons: '' in '200::10' is not a whole number"},
        {{"--persons", "200:5000:-5"},
         2,
         "zirpax-batch: --persons: '-5' in '200:5000:-5' is not a whole number"},
        {{"--persons", "5000:200:200"},
         2,
         "zirpax-batch: --persons: range '5000:200:200' runs backwards: FROM is above TO"},
        {{"--persons", "200:5000:0"}, 2, "zirpax-batch: --persons: range '200:5000:0' has STEP 0"},
        {{"--persons", "1:5000:200"},
         2,
         "zirpax-batch: --persons: 1 in '1:5000:200' is not in 2..5000"},
        {{"--persons", "200:5001:200"},
         2,
         "zirpax-batch: --persons: 5001 in '200:5001:200' is not in 2..5000"},
        // A configuration twice would be played twice under one name.
        {{"--persons", "100:300:100", "--persons", "200"},
         2,
         "zirpax-batch: --persons: 200 is given twice"},
        {{"--anton", "1,1", "--anton", "1,1"}, 2, "zirpax-batch: --anton: 1,1 is given twice"},
        // A plot has one input on its x axis.
        {{"--persons", "100", "--persons", "200", "--berta", "1,1", "--berta", "2,2", "--plot",
          "p.svg"},
         2,
         "zirpax-batch: --plot: no plot for a sweep in which more than one of --persons, "
         "--anton and --berta takes several values (4 configurations): a plot has one input "
         "on its x axis; sweep one of them, or leave --plot out and plot the summary"},
        {{"--plot", "picture.gif"},
         2,
         "zirpax-batch: --plot: 'picture.gif' does not end in .svg or .png"},
        {{"--steps", "10", "--steps", "20"}, 2, "zirpax-batch: --steps: given more than once"},
        // A movie is one run of one configuration, its values checked like the others'.
        {SmallRun({"--movie", "m.gif", "--movie-every", "0", "--csv", "precious.csv"}), 2,
         "zirpax-batch: --movie-every: Value 0 not in range 1 to 65535"},
        {SmallRun({"--movie", "m.gif", "--movie-every", "-1"}), 2,
         "zirpax-batch: --movie-every: '-1' is not a whole number"},
        {SmallRun({"--movie", "m.gif", "--movie-run", "3", "--runs", "3"}), 2,
         "zirpax-batch: --movie-run: run 3 is not one of the runs 0..2"},
        {SmallRun({"--movie", "m.gif", "--movie-delay", "105"}), 2,
         "zirpax-batch: --movie-delay: 105 ms is not a multiple of 10 ms (a GIF counts "
         "hundredths of a second)"},
        {SmallRun({"--movie", "m.gif", "--movie-delay", "0"}), 2,
         "zirpax-batch: --movie-delay: Value 0 not in range 10 to 655350"},
        {SmallRun({"--movie", "m.gif", "--movie-delay", ""}), 2,
         "zirpax-batch: --movie-delay: empty value"},
        {SmallRun({"--movie-every", "2", "--csv", "precious.csv"}), 2,
         "zirpax-batch: --movie-every: only with --movie FILE.gif"},
        {{"--persons", "50", "--persons", "60", "--steps", "5", "--movie", "m.gif", "--csv",
          "precious.csv"},
         2,
         "zirpax-batch: --movie: records one run of one configuration, and this sweep has 2; "
         "give one value each to --persons, --anton and --berta"},
        {SmallRun({"--csv", "precious.csv", "--movie", "/nonexistent/m.gif"}), 2,
         "zirpax-batch: --movie: cannot write '/nonexistent/m.gif': No such file or directory"},
        {SmallRun({"--movie", "m.png"}), 2, "zirpax-batch: --movie: 'm.png' does not end in .gif"},
        {SmallRun({"--movie", "-m.gif"}), 2,
         "zirpax-batch: --movie: missing file name ('-m.gif' looks like an option)"},
        {SmallRun({"--movie", "m.gif", "--movie", "n.gif"}), 2,
         "zirpax-batch: --movie: given more than once"},
        {SmallRun({"--csv", "m.gif", "--movie", "./m.gif"}), 2,
         "zirpax-batch: --movie './m.gif' is the same file as --csv 'm.gif'"},
        // A failed write of the movie keeps every file, the table's too.
        {SmallRun({"--seed", "1", "--runs", "2", "--csv", "precious.csv", "--movie", "full.gif"}),
         1, "zirpax-batch: --movie: cannot write 'full.gif': No space left on device"},
        {{"--bogus"}, 2, "zirpax-batch: not expected: --bogus"},
        // The progress line never shares a line with output on the same terminal.
        {SmallRun({"--seed", "1", "--runs", "300", "--summary", "-"}), 0, "", 0, true, {}, true},
        // A run that succeeds replaces the file, through a link too, and leaves no temporary.
        {SmallRun(
             {"--seed", "1", "--runs", "3", "--csv", "link-to-precious", "--summary", "s.txt"}),
         0,
         "",
         0,
         false,
         {"s.txt"}},
    };
    for (const TFault& fault : faults) {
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
}
