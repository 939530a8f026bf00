// An experiment as a file: --config FILE.toml holds the experiment's options, read by
// the options' own readers, and a dry run writes that file for the command it is given.
#include "RunTool.h"

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

// The tool's message without its name.
std::string Message(const TToolRun& run)
{
    const std::string prefix = "zirpax-batch: ";
    return run.Err.starts_with(prefix) ? run.Err.substr(prefix.size()) : run.Err;
}

// Experiments of each kind of starts, with what a file must carry: ranges as typed,
// leading zeros, repeated cells and conditions, a flag, a precision, a shard, points.
const std::vector<std::vector<std::string>> Experiments{
    {"--seed",      "7",         "--steps",   "40",   "--runs",      "3",
     "--persons",   "20:100:40", "--persons", "0300", "--anton",     "1,1",
     "--berta",     "30,30",     "--berta",   "59,0", "--stop-when", "carriers>=90%",
     "--stop-when", "berta",     "--final"},
    {"--seed", "5", "--steps", "30", "--runs", "2", "--design", "sobol:2", "--persons", "20:200",
     "--anton", "0,0:59,59", "--every", "7"},
    {"--seed", "3", "--steps", "30", "--runs", "auto", "--precision", "last_step:50%", "--max-runs",
     "20", "--persons", "30:90:30"},
    {"--seed", "9", "--steps", "25", "--runs", "4", "--persons", "40:80:40", "--shard", "1/3"},
    {"--seed", "2", "--steps", "25", "--runs", "2", "--points", "points.csv"},
};

} // namespace

// The file a dry run writes, given back with --config, plays the bytes of the command
// line it came from: the table and the summary, their first line included.
TEST(ConfigFile, TheDryRunsFileGivesTheBytesOfItsCommandLine)
{
    for (const std::vector<std::string>& experiment : Experiments) {
        TScratchFolder scratch;
        const std::string folder = scratch.File("");
        WriteText(scratch.File("points.csv"),
                  "persons,anton_x,anton_y,berta_x,berta_y\n50,0,0,9,9\n80,3,4,5,6\n");
        const TToolRun dry = RunTool(With(experiment, {"--dry-run", "--write-config", "e.toml"}),
                                     {.Folder = folder});
        ASSERT_EQ(dry.ExitCode, 0) << dry.Err;
        const TToolRun line = RunTool(With(experiment, {"--csv", "a.csv", "--summary", "a-s.csv"}),
                                      {.Folder = folder});
        ASSERT_EQ(line.ExitCode, 0) << line.Err;
        // The shard is how a process plays the experiment, not part of the file.
        std::vector<std::string> fromFile{"--config", "e.toml",    "--csv",
                                          "b.csv",    "--summary", "b-s.csv"};
        for (std::size_t i = 0; i + 1 < experiment.size(); ++i)
            if (experiment[i] == "--shard")
                fromFile = With(fromFile, {"--shard", experiment[i + 1]});
        const TToolRun file = RunTool(fromFile, {.Folder = folder});
        ASSERT_EQ(file.ExitCode, 0) << file.Err << ReadFile(scratch.File("e.toml"));
        EXPECT_EQ(ReadFile(scratch.File("b.csv")), ReadFile(scratch.File("a.csv")))
            << ReadFile(scratch.File("e.toml"));
        EXPECT_EQ(ReadFile(scratch.File("b-s.csv")), ReadFile(scratch.File("a-s.csv")));
        EXPECT_EQ(ReadFile(scratch.File("e.toml")).find("shard"), std::string::npos);
    }
}

// The file's ranges stand as they were typed, and a dry run without a seed writes none,
// so that each play of the file takes its own, as the command line would.
TEST(ConfigFile, TheWrittenFileNamesRangesAsTypedAndASeedOnlyWhenGiven)
{
    TScratchFolder scratch;
    const TToolRun dry = RunTool({"--persons", "200:3000:200", "--persons", "4000", "--berta",
                                  "1,2", "--dry-run", "--write-config", scratch.File("e.toml")});
    ASSERT_EQ(dry.ExitCode, 0) << dry.Err;
    const std::string text = ReadFile(scratch.File("e.toml"));
    EXPECT_NE(text.find("\npersons = [\"200:3000:200\", 4000]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nberta = \"1,2\"\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("seed ="), std::string::npos) << text;
}

// The command line adds to the file and replaces its values, a repeatable option's
// whole list too; the file's other values stay.
TEST(ConfigFile, TheCommandLineReplacesTheFilesValues)
{
    TScratchFolder scratch;
    WriteText(scratch.File("e.toml"), "# mine\nseed = 4\nsteps = 010\nruns = 2\n"
                                      "persons = [\"20:60:20\", 90]\n"
                                      "anton = [\"1,1\",\n   \"2,2\"]\nfinal = true\n");
    // clang-format off
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{}, "--seed 4 --steps 10 --runs 2 --persons 20:60:20 --persons 90 --anton 1,1 --anton 2,2 --berta 59,59 --final"},
        {{"--persons", "30", "--steps", "5"}, "--seed 4 --steps 5 --runs 2 --persons 30 --anton 1,1 --anton 2,2 --berta 59,59 --final"},
        {{"--berta", "3,3", "--stop-when", "berta"}, "--seed 4 --steps 10 --runs 2 --persons 20:60:20 --persons 90 --anton 1,1 --anton 2,2 --berta 3,3 --stop-when berta --final"},
    };
    // clang-format on
    for (const auto& [more, expected] : cases) {
        const TToolRun run =
            RunTool(With({"--config", scratch.File("e.toml"), "--csv", "-"}, more));
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(FirstLine(run.Out), "# zirpax-batch " + expected);
    }
    // A flag in the file is not undone from the command line, but false leaves it out.
    WriteText(scratch.File("f.toml"), "seed = 4\nsteps = 3\nruns = 1\nfinal = false\n");
    const TToolRun off = RunTool({"--config", scratch.File("f.toml"), "--csv", "-"});
    ASSERT_EQ(off.ExitCode, 0) << off.Err;
    EXPECT_EQ(FirstLine(off.Out).find("--final"), std::string::npos) << off.Out;
}

// A value the file holds is read as the command line's: the same reader, the same
// message after the file's name, line and key, and the same exit code.
TEST(ConfigFile, AValueIsReadAsTheCommandLineReadsIt)
{
    // clang-format off
    const std::vector<std::pair<std::string, std::string>> values{
        {"steps", "99999999999999999999"},
        {"steps", "0"},
        {"runs", "-1"},
        {"seed", "18446744073709551616"},
        {"persons", "1"},
        {"persons", "200:100:10"},
        {"anton", "60,0"},
        {"design", "lhs:0"},
        {"precision", "carriers:0%"},
        {"stop-when", "carriers>=101%"},
        {"every", "x"},
    };
    // clang-format on
    TScratchFolder scratch;
    for (const auto& [key, value] : values) {
        const TToolRun typed = RunTool({"--" + key, value});
        ASSERT_EQ(typed.ExitCode, 2) << key << " " << value;
        const std::string said = Message(typed);
        const std::string prefix = "--" + key + ": ";
        ASSERT_TRUE(said.starts_with(prefix)) << said;
        WriteText(scratch.File("e.toml"), "# one value\n" + key + " = \"" + value + "\"\n");
        const TToolRun file =
            RunTool({"--config", "e.toml", "--csv", "out.csv"}, {.Folder = scratch.Path});
        EXPECT_EQ(file.ExitCode, 2);
        EXPECT_EQ(Message(file), "e.toml:2: " + key + ": " + said.substr(prefix.size()));
        EXPECT_FALSE(FileExists(scratch.File("out.csv")));
    }
}

// A file the tool cannot take is refused in one line that names the file, and its line
// and key where there are, with nothing written.
TEST(ConfigFile, AFaultyFileIsRefusedNamingFileLineAndKey)
{
    // clang-format off
    const std::vector<std::pair<std::string, std::string>> cases{
        {"seed = 1\npersonz = 30\n", "e.toml:2: not an option of an experiment: personz (did you mean persons?)"},
        {"csv = \"t.csv\"\n", "e.toml:1: csv: not for an experiment file, which holds the experiment's options; give --csv on the command line"},
        {"shard = \"0/2\"\n", "e.toml:1: shard: not for an experiment file, which holds the experiment's options; give --shard on the command line"},
        {"threads = 2\n", "e.toml:1: threads: not for an experiment file, which holds the experiment's options; give --threads on the command line"},
        {"steps = [1, 2]\n", "e.toml:1: steps: takes one value, not an array"},
        {"seed = 1\n[more]\nsteps = 3\n", "e.toml:2: an experiment file has no sections: one NAME = VALUE a line"},
        {"steps = 3\nruns = 2\nsteps = 4\n", "e.toml:3: steps: given twice in the file"},
        {"steps = 3\nsteps = 4\n", "e.toml:2: steps: given twice in the file"},
        {"persons = 30\nruns = 2\npersons = 40\n", "e.toml:3: persons: given twice in the file; give its values once, as an array [A, B]"},
        {"final = yes\n", "e.toml:1: final: a flag is true or false"},
        {"persons = []\n", "e.toml:1: persons: empty value"},
        {"anton = 1,1\n", "e.toml:1: anton: '1' is not a cell X,Y of two whole numbers; a cell stands in quotes: anton = \"X,Y\""},
        {"points = \"my points.csv\"\n", "e.toml:1: points: 'my points.csv': a name with a space, a quote, '#' or a control character cannot stand in the line that plays the experiment again; rename the file"},
    };
    // clang-format on
    TScratchFolder scratch;
    for (const auto& [text, message] : cases) {
        WriteText(scratch.File("e.toml"), text);
        const TToolRun run =
            RunTool({"--config", "e.toml", "--csv", "out.csv"}, {.Folder = scratch.Path});
        EXPECT_EQ(run.ExitCode, 2) << text;
        EXPECT_EQ(run.Err, "zirpax-batch: " + message + "\n") << text;
        EXPECT_FALSE(FileExists(scratch.File("out.csv")));
    }
}

TEST(ConfigFile, TheOptionItselfIsCheckedAndTheHelpWinsOverTheFile)
{
    TScratchFolder scratch;
    scratch.Touch("empty.toml");
    WriteText(scratch.File("bad.toml"), "bogus = 1\n");
    // Neither may be opened as CLI11 opens a file: the FIFO's open would wait for a writer,
    // and a device or a huge file be read into memory without end.
    ASSERT_EQ(::mkfifo(scratch.File("fifo.toml").c_str(), 0600), 0);
    WriteText(scratch.File("big.toml"), std::string((1 << 20) + 1, '#'));
    // clang-format off
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"--config", "missing.toml"}, "--config: cannot read 'missing.toml': No such file or directory"},
        {{"--config", "."}, "--config: cannot read '.': Is a directory"},
        {{"--config", "fifo.toml"}, "--config: 'fifo.toml' is not a regular file; give the experiment file itself"},
        {{"--config=/dev/zero"}, "--config: '/dev/zero' is not a regular file; give the experiment file itself"},
        {{"--config", "big.toml", "--help"}, "--config: 'big.toml' holds more than 1 MiB: not an experiment file"},
        {{"--config", ""}, "--config: empty value"},
        {{"--config"}, "--config: missing value: FILE.toml, an experiment file"},
        {{"--config", "empty.toml", "--config", "empty.toml"}, "--config: given more than once"},
        {{"--write-config", "e.toml"}, "--write-config: only with --dry-run, which writes the file and plays nothing"},
        {{"--dry-run", "--write-config", "e.txt"}, "--write-config: 'e.txt' does not end in .toml"},
        {{"--dry-run", "--write-config", "no/e.toml"}, "--write-config: cannot write 'no/e.toml': No such file or directory"},
    };
    // clang-format on
    for (const auto& [args, message] : cases) {
        const TToolRun run = RunTool(args, {.Folder = scratch.Path});
        EXPECT_EQ(run.ExitCode, 2) << message;
        EXPECT_EQ(run.Err, "zirpax-batch: " + message + "\n");
    }
    const TToolRun empty = RunTool({"--config", "empty.toml", "--steps", "2", "--runs", "1",
                                    "--seed", "1", "--persons", "10", "--csv", "-"},
                                   {.Folder = scratch.Path});
    EXPECT_EQ(empty.ExitCode, 0) << empty.Err;
    const TToolRun help = RunTool({"--config", "bad.toml", "--help"}, {.Folder = scratch.Path});
    EXPECT_EQ(help.ExitCode, 0) << help.Err;
    EXPECT_NE(help.Out.find("--config FILE.toml"), std::string::npos);
}
