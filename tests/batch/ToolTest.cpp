#include "RunTool.h"
#include "ZirpaxVersion.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Small runs: these tests are about the tool's behaviour, not about the model.
const std::vector<std::string> Small{"--persons", "300", "--steps", "40", "--runs", "8"};

std::vector<std::string> With(std::vector<std::string> args)
{
    args.insert(args.begin(), Small.begin(), Small.end());
    return args;
}

// For rows whose cells are all whole numbers: stoll throws on an empty cell, so summary rows
// cannot go through here.
std::vector<long long> Fields(const std::string& row)
{
    std::vector<long long> fields;
    std::istringstream in(row);
    for (std::string field; std::getline(in, field, ',');)
        fields.push_back(std::stoll(field));
    return fields;
}

} // namespace

TEST(Tool, HelpNamesEveryOptionTheOrderOfConfigurationsAndTheExitCodes)
{
    const TToolRun run = RunTool({"--help"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(run.Err.empty()) << run.Err;
    for (const char* option :
         {"--persons", "--anton", "--berta", "--steps", "--runs", "--seed", "--shard", "--threads",
          "--csv", "--summary", "--plot", "--help", "FROM:TO:STEP", "zirpax-batch merge"})
        EXPECT_NE(run.Out.find(option), std::string::npos) << option;
    // The help is wrapped; the order reads the same with its lines joined.
    std::string joined = run.Out;
    std::ranges::replace(joined, '\n', ' ');
    EXPECT_NE(joined.find("persons outermost, then Anton, then Berta, each in the order "
                          "given (ranges ascending); Berta's cell changes fastest"),
              std::string::npos)
        << run.Out;
    for (const char* code : {"0 done", "1 a failure while working", "2 a bad option", "130"})
        EXPECT_NE(joined.find(code), std::string::npos) << code;

    const TToolRun merge = RunTool({"merge", "--help"});
    EXPECT_EQ(merge.ExitCode, 0);
    for (const char* option : {"--csv", "--summary", "--plot", "TABLE"})
        EXPECT_NE(merge.Out.find(option), std::string::npos) << option;
}

// The help says how many '#' lines open a file; the table and the summary open with
// that many, and the line after them is the header.
TEST(Tool, HelpSaysHowManyCommentLinesOpenEachFile)
{
    std::string help = RunTool({"--help"}).Out;
    std::ranges::replace(help, '\n', ' ');
    ASSERT_NE(help.find("Each file starts with two '#' lines"), std::string::npos) << help;
    for (const char* option : {"--csv", "--summary", "--statistics"}) {
        const TToolRun run = RunTool(With({"--seed", "3", option, "-"}));
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        const std::vector<std::string> lines = Lines(run.Out);
        ASSERT_GE(lines.size(), 3u) << option;
        EXPECT_EQ(lines[0].rfind("# ", 0), 0u) << option << ": " << lines[0];
        EXPECT_EQ(lines[1].rfind("# ", 0), 0u) << option << ": " << lines[1];
        EXPECT_EQ(lines[2].rfind("point,seed,", 0), 0u) << option << ": " << lines[2];
    }
}

// A device such as /dev/null may take several outputs: nothing there to garble.
TEST(Tool, DevicesMayTakeSeveralOutputs)
{
    const TToolRun run =
        RunTool(With({"--seed", "1", "--csv", "/dev/null", "--summary", "/dev/null"}));
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(run.Err.empty()) << run.Err;
}

TEST(Tool, SameSeedGivesTheSameBytesForAnyThreadCount)
{
    TScratchFolder scratch;
    std::vector<std::string> outputs[2];
    for (int threads : {1, 2}) {
        const std::string t = std::to_string(threads);
        const TToolRun run = RunTool(
            With({"--seed", "77", "--threads", t, "--csv", scratch.File(t + ".csv"), "--summary",
                  scratch.File(t + ".txt"), "--plot", scratch.File(t + ".svg")}));
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_TRUE(run.Err.empty()) << run.Err;
        // The three files are read in the same order for both thread counts, so the vectors
        // compare file by file.
        for (const char* ext : {".csv", ".txt", ".svg"})
            outputs[threads - 1].push_back(ReadFile(scratch.File(t + ext)));
    }
    // Two empty tables would also compare equal and prove nothing.
    ASSERT_FALSE(outputs[0][0].empty());
    EXPECT_EQ(outputs[0], outputs[1]);
}

// Run r of a configuration draws from (seed, r) whatever else the sweep holds: its rows
// in a sweep are the rows it gives alone, but for the point, its place in the sweep.
TEST(Tool, SweepRowsOfAConfigurationEqualThatConfigurationAlone)
{
    const std::vector<std::string> sweep{"--seed",  "4",         "--steps",     "30",      "--runs",
                                         "3",       "--persons", "100:300:100", "--berta", "59,59",
                                         "--berta", "10,10",     "--csv",       "-"};
    const TToolRun all = RunTool(sweep);
    ASSERT_EQ(all.ExitCode, 0) << all.Err;
    struct TCase
    {
        const char* Persons;
        const char* Berta;
    };
    std::string rows;
    int point = 0;
    for (const TCase& c : std::vector<TCase>{{"100", "59,59"},
                                             {"100", "10,10"},
                                             {"200", "59,59"},
                                             {"200", "10,10"},
                                             {"300", "59,59"},
                                             {"300", "10,10"}}) {
        SCOPED_TRACE(std::string(c.Persons) + " persons, Berta at " + c.Berta);
        const TToolRun alone = RunTool({"--seed", "4", "--steps", "30", "--runs", "3", "--persons",
                                        c.Persons, "--berta", c.Berta, "--csv", "-"});
        ASSERT_EQ(alone.ExitCode, 0) << alone.Err;
        const std::vector<std::string> lines = Lines(alone.Out);
        ASSERT_EQ(lines.size(), 3u + 3u * 30u);
        const std::string own = std::string("0,4,") + c.Persons + ",0,0," + c.Berta + ",";
        for (std::size_t i = 3; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].rfind(own, 0), 0u) << lines[i];
            rows += std::to_string(point) + lines[i].substr(1) + '\n';
        }
        ++point;
    }
    // The order of the configurations: persons outermost, Berta's cell fastest.
    const std::vector<std::string> sweepLines = Lines(all.Out);
    ASSERT_GE(sweepLines.size(), 3u);
    std::string sweepRows;
    for (std::size_t i = 3; i < sweepLines.size(); ++i)
        sweepRows += sweepLines[i] + '\n';
    EXPECT_EQ(sweepRows, rows);
}

TEST(Tool, TableHasAHeaderAndRowsThatAddUpToTheOrdinaryPersons)
{
    const TToolRun run = RunTool(With({"--seed", "3", "--csv", "-"}));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::vector<std::string> lines = Lines(run.Out);
    ASSERT_EQ(lines.size(), 3u + 8u * 40u);
    EXPECT_EQ(lines[0], "# zirpax-batch --seed 3 --steps 40 --runs 8 --persons 300 --anton 0,0 "
                        "--berta 59,59");
    // The version that wrote it, and no clock time: the same experiment, the same bytes.
    EXPECT_EQ(lines[1], "# written by zirpax-batch " ZIRPAX_VERSION);
    EXPECT_EQ(lines[2], "point,seed,persons,anton_x,anton_y,berta_x,berta_y,run,step,carriers,"
                        "deniers,passive,untouched,berta_reached");
    for (std::size_t i = 3; i < lines.size(); ++i) {
        const std::vector<long long> f = Fields(lines[i]);
        ASSERT_EQ(f.size(), 14u) << lines[i];
        EXPECT_EQ(f[0], 0);
        EXPECT_EQ(f[1], 3);
        EXPECT_EQ(f[2], 300);
        EXPECT_EQ(f[7], static_cast<long long>((i - 3) / 40));
        EXPECT_EQ(f[8], static_cast<long long>((i - 3) % 40 + 1));
        ASSERT_EQ(f[9] + f[10] + f[11] + f[12], 298) << lines[i];
    }
}

TEST(Tool, DifferentSeedsGiveDifferentRuns)
{
    const TToolRun a = RunTool(With({"--seed", "1", "--csv", "-"}));
    const TToolRun b = RunTool(With({"--seed", "2", "--csv", "-"}));
    ASSERT_EQ(a.ExitCode, 0);
    ASSERT_EQ(b.ExitCode, 0);
    // Compare the counts only: the seed column differs anyway.
    const auto counts = [](const std::string& table) {
        std::string out;
        for (const std::string& line : Lines(table))
            if (!line.starts_with('#'))
                out += line.substr(line.find(',', line.find(',') + 1)) + '\n';
        return out;
    };
    EXPECT_NE(counts(a.Out), counts(b.Out));
}

// Without --seed the tool picks one, says which, writes it into its outputs, and that
// seed repeats the experiment.
TEST(Tool, ClockSeedIsPrintedWrittenAndRepeatable)
{
    const TToolRun first = RunTool(With({"--csv", "-"}));
    ASSERT_EQ(first.ExitCode, 0) << first.Err;
    const std::string prefix = "zirpax-batch: seed ";
    ASSERT_EQ(first.Err.rfind(prefix, 0), 0u) << first.Err;
    const std::string seed =
        first.Err.substr(prefix.size(), first.Err.find(' ', prefix.size()) - prefix.size());
    EXPECT_EQ(Lines(first.Out).at(0).rfind("# zirpax-batch --seed " + seed + " ", 0), 0u);
    EXPECT_EQ(Lines(first.Out).at(3).rfind("0," + seed + ",300,0,0,59,59,0,1,", 0), 0u);

    const TToolRun again = RunTool(With({"--csv", "-", "--seed", seed}));
    ASSERT_EQ(again.ExitCode, 0);
    EXPECT_TRUE(again.Err.empty()) << again.Err;
    EXPECT_EQ(again.Out, first.Out);
}

// R's read.csv, spreadsheets and JavaScript read the seed column as float64: a seed the
// tool picked must come back as the number written, in every row, or the experiment
// cannot be repeated from their copy. A few runs, as any one clock seed might fit by
// chance.
TEST(Tool, ClockSeedComesBackExactlyFromAFloat64Reader)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const TToolRun run =
            RunTool({"--persons", "2", "--steps", "2", "--runs", "2", "--csv", "-"});
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        const std::vector<std::string> lines = Lines(run.Out);
        ASSERT_EQ(lines.size(), 7u) << run.Out;
        for (std::size_t i = 3; i < lines.size(); ++i) {
            const std::size_t comma = lines[i].find(',');
            const std::string written =
                lines[i].substr(comma + 1, lines[i].find(',', comma + 1) - comma - 1);
            std::array<char, 32> read{};
            std::snprintf(read.data(), read.size(), "%.0f", std::strtod(written.c_str(), nullptr));
            EXPECT_EQ(read.data(), written) << lines[i];
        }
    }
}

// Both commands answer --version with the project's version and nothing else, as
// help2man and users expect.
TEST(Tool, VersionIsTheProjectsForBothCommands)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--version"}, {"merge", "--version"}}) {
        const TToolRun run = RunTool(args);
        EXPECT_EQ(run.ExitCode, 0) << args[0];
        EXPECT_EQ(run.Out, "zirpax-batch " ZIRPAX_VERSION "\n");
        EXPECT_EQ(run.Err, "");
    }
}

TEST(Tool, SummaryHoldsOneRowPerRunAndStatisticsTheirOwnTable)
{
    const TToolRun run = RunTool(With({"--seed", "11", "--summary", "-"}));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::vector<std::string> lines = Lines(run.Out);
    ASSERT_EQ(lines.size(), 3u + 8u);
    EXPECT_EQ(lines[0], "# zirpax-batch --seed 11 --steps 40 --runs 8 --persons 300 --anton 0,0 "
                        "--berta 59,59");
    EXPECT_EQ(lines[1], "# written by zirpax-batch " ZIRPAX_VERSION);
    EXPECT_EQ(lines[2], "point,seed,persons,anton_x,anton_y,berta_x,berta_y,run,berta_step,"
                        "carriers,deniers,passive,untouched,last_step,stopped,half_step,"
                        "peak_deniers,peak_deniers_step,denial_majority");
    // Every row is a run's, with the columns of the header.
    for (std::size_t i = 3; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].rfind("0,11,300,0,0,59,59," + std::to_string(i - 3) + ",", 0), 0u);
        EXPECT_EQ(std::ranges::count(lines[i], ','), 18) << lines[i];
    }

    // The statistics alone, without the summary: 11 outputs of runs, mean, median, p10
    // and p90, and the runs that give a value for the three steps that may never come.
    const TToolRun statistics = RunTool(With({"--seed", "11", "--statistics", "-"}));
    ASSERT_EQ(statistics.ExitCode, 0) << statistics.Err;
    const std::vector<std::string> rows = Lines(statistics.Out);
    ASSERT_EQ(rows.size(), 3u + 11u * 5u + 3u) << statistics.Out;
    EXPECT_EQ(rows[0], lines[0]);
    EXPECT_EQ(rows[2], "point,seed,persons,anton_x,anton_y,berta_x,berta_y,output,statistic,value");
    EXPECT_EQ(rows[3], "0,11,300,0,0,59,59,berta_step,runs,8");
    EXPECT_EQ(rows[4].rfind("0,11,300,0,0,59,59,berta_step,values,", 0), 0u) << rows[4];
    for (std::size_t i = 3; i < rows.size(); ++i)
        EXPECT_EQ(std::ranges::count(rows[i], ','), 9) << rows[i];
}

TEST(Tool, PngPlotIsAPngFile)
{
    TScratchFolder scratch;
    const std::string png = scratch.File("plot.png");
    const TToolRun run = RunTool(With({"--seed", "1", "--plot", png}));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(run.Err.empty()) << run.Err;
    // The eight bytes hold no zero, so the literal becomes a string of full length, and ReadFile
    // opens in binary mode so that the line-break bytes arrive unchanged.
    EXPECT_EQ(ReadFile(png).substr(0, 8), std::string("\x89PNG\r\n\x1a\n"));
}
