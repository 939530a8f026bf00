/*
 * Plays small experiments through the batch tool and compares the files it writes byte for byte:
 * one thread against two, one process against shards merged out of order, an interrupted command
 * against an unbroken one. Exit codes are asserted before files are read, so a failed run shows
 * its own error text and not a difference in bytes. Two tests look inside the tables as well: one
 * counts rows by design point, the other replays the stopping rule of automatic run counts from
 * the summary and holds the statistics to it. Refused options are checked for their exact message
 * and an empty folder.
 */
#include "RunTool.h"
#include "sensitivity/Precision.h"

#include <csignal>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A small Sobol design over persons and Anton's cell, Berta fixed: 3 rows of 4 points,
// 2 runs each, 24 pairs.
const std::vector<std::string> Design{"--design",  "sobol:3", "--persons", "20:400",  "--anton",
                                      "0,0:59,59", "--berta", "30,30",     "--steps", "30",
                                      "--runs",    "2",       "--seed",    "11"};

} // namespace

// A design is a pure function of the seed and the options: any thread count, and shards
// of it merged in any order, plain or gzip, give the bytes of one process.
TEST(DesignTool, ThreadsShardsAndMergeGiveTheSameBytes)
{
    TScratchFolder out;
    const TToolRun one = RunTool(With(Design, {"--threads", "1", "--csv", out.File("one.csv"),
                                               "--summary", out.File("one-summary.csv")}));
    ASSERT_EQ(one.ExitCode, 0) << one.Err;
    const std::string table = ReadFile(out.File("one.csv"));
    const std::string summary = ReadFile(out.File("one-summary.csv"));
    // The table records the options it was made with. Later runs with other thread counts, shards
    // and file names must equal these bytes, so the record can hold only options that shape the
    // result.
    ASSERT_NE(table.find("--design sobol:3 --persons 20:400 --anton 0,0:59,59"), std::string::npos);

    // The gzip table is not compared here; the end of the test unpacks it with a merge and checks
    // it then.
    const TToolRun two = RunTool(With(Design, {"--threads", "2", "--csv", out.File("two.csv.gz"),
                                               "--summary", out.File("two-summary.csv")}));
    ASSERT_EQ(two.ExitCode, 0) << two.Err;
    EXPECT_EQ(ReadFile(out.File("two-summary.csv")), summary);

    std::vector<std::string> merge{"merge", "--csv", out.File("merged.csv"), "--summary",
                                   out.File("merged-summary.csv")};
    // Shards are played and handed to merge in the order 2, 0, 1, so equal bytes show that merge
    // restores the order of the points itself. Shard 1 alone writes gzip, which makes one merge
    // read both kinds.
    for (const char* part : {"2/3", "0/3", "1/3"}) {
        const std::string name = std::string("part-") + part[0];
        const std::string csv = out.File(name + (part[0] == '1' ? ".csv.gz" : ".csv"));
        const TToolRun shard = RunTool(With(
            Design, {"--shard", part, "--csv", csv, "--summary", out.File(name + "-summary.csv")}));
        ASSERT_EQ(shard.ExitCode, 0) << shard.Err;
        // Table and summary go in as bare arguments, so merge has to tell them apart without an
        // option.
        merge.push_back(csv);
        merge.push_back(out.File(name + "-summary.csv"));
    }
    const TToolRun merged = RunTool(merge);
    ASSERT_EQ(merged.ExitCode, 0) << merged.Err;
    EXPECT_EQ(ReadFile(out.File("merged.csv")), table);
    EXPECT_EQ(ReadFile(out.File("merged-summary.csv")), summary);
    // A merge of one complete table serves as an unzip: "-" sends the table to standard output.
    const TToolRun unzipped = RunTool({"merge", "--csv", "-", out.File("two.csv.gz")});
    ASSERT_EQ(unzipped.ExitCode, 0) << unzipped.Err;
    EXPECT_EQ(unzipped.Out, table);
}

namespace {

// Each point's rows of a file, by its point column, and the configurations they name.
struct TPoints
{
    // The keys are text, so the map runs 0, 1, 10, 11 and so on before 2; code that walks it must
    // not count on numeric order.
    std::map<std::string, int> Rows;
    std::map<std::string, std::string> Configuration;
};

// Cells are found by position, not by header name, so this fits any file whose rows begin with the
// point and the six configuration columns. A data row needs at least seven commas, as a missing
// one is not checked for.
TPoints PointsOf(const std::string& text)
{
    TPoints points;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with('#') || line.starts_with("point,"))
            continue;
        const std::size_t comma = line.find(',');
        const std::string point = line.substr(0, comma);
        ++points.Rows[point];
        // seed, persons, anton_x, anton_y, berta_x, berta_y
        std::size_t end = comma;
        // Six steps from the comma after the point end at the comma after berta_y. The row
        // 7,3,200,0,0,0,1,... gives point 7 and configuration 3,200,0,0,0,1.
        for (int i = 0; i < 6; ++i)
            end = line.find(',', end + 1);
        points.Configuration[point] = line.substr(comma + 1, end - comma - 1);
    }
    return points;
}

} // namespace

// 16 points of a design over two person counts and two cells of Berta's share four
// configurations: the point column keeps every one apart in the table, the summary
// and the statistics, the same whether played at once or merged from shards.
TEST(DesignTool, PointsThatShareAConfigurationStayApartInEveryOutput)
{
    TScratchFolder out;
    // Two varied inputs make 4 points a row, so sobol:4 has 16 points. With 200 or 201 persons and
    // Berta at 0,0 or 0,1 there are only 2 x 2 = 4 configurations to spread them over.
    const std::vector<std::string> design{"--design", "sobol:4", "--persons", "200:201",
                                          "--berta",  "0,0:0,1", "--runs",    "2",
                                          "--steps",  "20",      "--seed",    "3"};
    const TToolRun whole =
        RunTool(With(design, {"--csv", out.File("t.csv"), "--summary", out.File("s.csv"),
                              "--statistics", out.File("st.csv")}));
    ASSERT_EQ(whole.ExitCode, 0) << whole.Err;
    std::vector<std::string> merge{"merge",
                                   "--csv",
                                   out.File("mt.csv"),
                                   "--summary",
                                   out.File("ms.csv"),
                                   "--statistics",
                                   out.File("mst.csv")};
    // The shards write nothing but their tables, so merge has to work out the summary and the
    // statistics from the step rows.
    for (const char* part : {"1/3", "2/3", "0/3"}) {
        const std::string name = std::string("part-") + part[0];
        const TToolRun shard = RunTool(With(design, {"--shard", part, "--csv", out.File(name)}));
        ASSERT_EQ(shard.ExitCode, 0) << shard.Err;
        merge.push_back(out.File(name));
    }
    const TToolRun merged = RunTool(merge);
    ASSERT_EQ(merged.ExitCode, 0) << merged.Err;

    struct TFile
    {
        const char* Whole;
        const char* Merged;
        int RowsPerPoint; // 2 runs: 20 steps each, one summary row each, 58 statistics
    };
    for (const TFile& file : {TFile{"t.csv", "mt.csv", 2 * 20}, TFile{"s.csv", "ms.csv", 2},
                              TFile{"st.csv", "mst.csv", 11 * 5 + 3}}) {
        SCOPED_TRACE(file.Whole);
        const std::string text = ReadFile(out.File(file.Whole));
        EXPECT_EQ(ReadFile(out.File(file.Merged)), text);
        const TPoints points = PointsOf(text);
        ASSERT_EQ(points.Rows.size(), 16u);
        // Adds up the point numbers, which does not depend on the map's order. Sixteen different
        // whole numbers from 0 up cannot add to less than 120, so that sum together with the count
        // of 16 leaves only 0 to 15.
        int point = 0;
        for (const auto& [name, rows] : points.Rows) {
            EXPECT_EQ(rows, file.RowsPerPoint) << "point " << name;
            point += std::stoi(name);
        }
        EXPECT_EQ(point, 15 * 16 / 2) << "points 0..15";
        // Equal configurations fall together in the set. Finding 4 for 16 points proves that
        // points really shared them; otherwise the counts above would say nothing about keeping
        // them apart.
        std::set<std::string> configurations;
        for (const auto& [name, configuration] : points.Configuration)
            configurations.insert(configuration);
        EXPECT_EQ(configurations.size(), 4u);
    }
}

// The indices need every run of a Sobol design: played with any thread count, or merged
// from shards' tables (plain or gzip, in any order; thinned ones with their summaries),
// they are the same bytes, as table and as picture, the picture with or without the table.
TEST(DesignTool, SensitivityIsTheSameFromThreadsAndFromMergedShards)
{
    for (const std::vector<std::string>& cadence :
         {std::vector<std::string>{},
          std::vector<std::string>{"--every", "7", "--stop-when", "berta"}}) {
        SCOPED_TRACE(cadence.empty() ? "every step" : "--every 7");
        TScratchFolder out;
        const std::vector<std::string> design = With(Design, cadence);
        const TToolRun one =
            RunTool(With(design, {"--threads", "1", "--sensitivity", out.File("one.csv"),
                                  "--sensitivity-plot", out.File("one.svg")}));
        ASSERT_EQ(one.ExitCode, 0) << one.Err;
        const std::string picture = ReadFile(out.File("one.svg"));
        EXPECT_NE(picture.find(">Anton's cell</text>"), std::string::npos);
        const std::string indices = ReadFile(out.File("one.csv"));
        EXPECT_NE(indices.find("\nberta_step,,persons,"), std::string::npos) << indices;
        // An outcome with one value per run, like berta_step, has an empty step cell;
        // carriers_share has a row per step. Step 30 is no multiple of 7, so in the thinned round
        // the last step must be there beside the multiples.
        EXPECT_NE(indices.find("\ncarriers_share,30,anton,"), std::string::npos) << indices;
        const TToolRun two =
            RunTool(With(design, {"--threads", "2", "--sensitivity", out.File("two.csv.gz")}));
        ASSERT_EQ(two.ExitCode, 0) << two.Err;
        // Asks for the picture alone: the indices must be worked out for it even when no table of
        // them is wanted.
        const TToolRun alone =
            RunTool(With(design, {"--threads", "2", "--sensitivity-plot", out.File("two.svg")}));
        ASSERT_EQ(alone.ExitCode, 0) << alone.Err;
        EXPECT_EQ(ReadFile(out.File("two.svg")), picture);
        std::vector<std::string> merge{"merge", "--sensitivity", out.File("merged.csv"),
                                       "--sensitivity-plot", out.File("merged.svg")};
        for (const char* part : {"1/2", "0/2"}) {
            const std::string name = std::string("part-") + part[0];
            // A shard refuses --sensitivity because it holds only part of the points, so each
            // leaves its table and summary, and merge computes the indices from those.
            const TToolRun shard =
                RunTool(With(design, {"--shard", part, "--csv", out.File(name + ".csv.gz"),
                                      "--summary", out.File(name + "-summary.csv")}));
            ASSERT_EQ(shard.ExitCode, 0) << shard.Err;
            merge.push_back(out.File(name + ".csv.gz"));
            merge.push_back(out.File(name + "-summary.csv"));
        }
        const TToolRun merged = RunTool(merge);
        ASSERT_EQ(merged.ExitCode, 0) << merged.Err;
        EXPECT_EQ(ReadFile(out.File("merged.csv")), indices);
        EXPECT_EQ(ReadFile(out.File("merged.svg")), picture);
        // Element 2 is the value of --sensitivity, so the merge is repeated with only that output
        // renamed, now to a gzip file. Putting options in front of it in the list would break this
        // index.
        merge[2] = out.File("merged.csv.gz");
        const TToolRun zipped = RunTool(merge);
        ASSERT_EQ(zipped.ExitCode, 0) << zipped.Err;
        EXPECT_EQ(ReadFile(out.File("merged.csv.gz")), ReadFile(out.File("two.csv.gz")));
    }
}

// The options a design refuses: exit code 2, one line naming the option, nothing written.
TEST(DesignTool, BadDesignsAreRefusedInOneLine)
{
    // clang-format off
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"--persons", "200:300"}, "zirpax-batch: --persons: a range FROM:TO without STEP is for a design; give --design lhs:N or sobol:N, or list the values as FROM:TO:STEP\n"},
        {{"--design", "sobol:4"}, "zirpax-batch: --design: needs a range in --persons FROM:TO, --anton X1,Y1:X2,Y2 or --berta X1,Y1:X2,Y2; all three are fixed\n"},
        {{"--design", "box:4"}, "zirpax-batch: --design: 'box:4' is not a design lhs:N or sobol:N\n"},
        {{"--design", "lhs:4", "--persons", "200:300", "--sensitivity", "s.csv"}, "zirpax-batch: --sensitivity: indices need the points of a Sobol design: give --design sobol:N with a range in --persons, --anton or --berta\n"},
        {{"--design", "sobol:4", "--persons", "200:300", "--shard", "0/2", "--sensitivity", "s.csv"}, "zirpax-batch: --sensitivity: needs every point of the design, and a shard plays part of it; give each shard --csv and have merge write --sensitivity\n"},
        {{"--runs", "auto", "--precision", "carriers:2%", "--shard", "0/2"}, "zirpax-batch: --runs: auto plays whole configurations in one process, so not with --shard; split the configurations between commands instead\n"},
        {{"--runs", "auto"}, "zirpax-batch: --runs: auto needs --precision OUTCOME:P%\n"},
        {{"--precision", "carriers:2%"}, "zirpax-batch: --precision: only with --runs auto\n"},
        {{"--runs", "auto", "--precision", "carriers:2"}, "zirpax-batch: --precision: 'carriers:2' is not OUTCOME:P% with OUTCOME a column of the summary and P a whole percent\n"},
        {{"--design", "lhs:4", "--persons", "200:300", "--plot", "p.svg"}, "zirpax-batch: --plot: no plot of a design: its points vary several inputs at once; leave --plot out and read the summary\n"},
        {{"--design", "lhs:4", "--persons", "200:300", "--sensitivity-plot", "s.svg"}, "zirpax-batch: --sensitivity-plot: indices need the points of a Sobol design: give --design sobol:N with a range in --persons, --anton or --berta\n"},
        {{"--sensitivity-plot", "s.svg", "--persons", "200:300:100"}, "zirpax-batch: --sensitivity-plot: indices need the points of a Sobol design: give --design sobol:N with a range in --persons, --anton or --berta\n"},
        {{"--design", "sobol:4", "--persons", "200:300", "--shard", "0/2", "--sensitivity-plot", "s.png", "--sensitivity", "s.csv"}, "zirpax-batch: --sensitivity-plot: needs every point of the design, and a shard plays part of it; give each shard --csv and have merge write --sensitivity-plot\n"},
        {{"--runs", "auto", "--precision", "carriers:2%", "--sensitivity-plot", "s.svg"}, "zirpax-batch: --sensitivity-plot: needs the same runs at every point; give --runs R, not auto\n"},
        {{"--design", "sobol:4", "--persons", "200:300", "--sensitivity-plot", "s.svg.gz"}, "zirpax-batch: --sensitivity-plot: 's.svg.gz' does not end in .svg or .png\n"},
        {{"--design", "sobol:4", "--persons", "200:300", "--sensitivity-plot", "-"}, "zirpax-batch: --sensitivity-plot: '-' does not end in .svg or .png\n"},
        {{"--design", "sobol:4", "--persons", "200:300", "--sensitivity-plot", "s.csv"}, "zirpax-batch: --sensitivity-plot: 's.csv' does not end in .svg or .png\n"},
        {{"--design", "sobol:1048576", "--persons", "2:5000", "--steps", "65535", "--sensitivity", "s.csv"}, "zirpax-batch: --sensitivity: the indices of 3145728 points would keep 9217 GiB, more than the memory of this machine; give a smaller N, or measure fewer steps with --every or --final\n"},
    };
    // clang-format on
    for (const auto& [args, message] : cases) {
        TScratchFolder out;
        TToolSetup setup;
        // Relative names such as t.csv and s.csv resolve against this folder, so anything a
        // refused command wrote would show up in its contents.
        setup.Folder = out.Path;
        const TToolRun run = RunTool(With(args, {"--csv", "t.csv"}), setup);
        EXPECT_EQ(run.ExitCode, 2);
        // Compares all of standard error, so a second line would fail too. The last case needs a
        // machine with less than 9217 GiB of memory; its one varied input gives 3 points a row,
        // and 1048576 rows make 3145728 points.
        EXPECT_EQ(run.Err, message);
        EXPECT_TRUE(FolderContents(out.Path).empty());
    }
}

// --runs auto stops each configuration at the first block where the target is met, or at
// the maximum, as a recomputation from the summary's run rows shows; any thread count
// gives the same bytes. A shard of it, or a merge, is refused.
TEST(PrecisionTool, StopsWhereTheTargetIsMetWhateverTheThreads)
{
    TScratchFolder out;
    const std::vector<std::string> auto_{"--runs",     "auto", "--precision", "berta_step:5%",
                                         "--max-runs", "60",   "--persons",   "1000:3000:2000",
                                         "--steps",    "400",  "--seed",      "4"};
    const TToolRun one = RunTool(With(auto_, {"--threads", "1", "--summary", out.File("1.csv"),
                                              "--statistics", out.File("s1.csv")}));
    ASSERT_EQ(one.ExitCode, 0) << one.Err;
    const TToolRun two = RunTool(With(auto_, {"--threads", "2", "--summary", out.File("2.csv"),
                                              "--statistics", out.File("s2.csv")}));
    ASSERT_EQ(two.ExitCode, 0) << two.Err;
    const std::string summary = ReadFile(out.File("1.csv"));
    EXPECT_EQ(ReadFile(out.File("2.csv")), summary);
    const std::string statistics = ReadFile(out.File("s1.csv"));
    EXPECT_EQ(ReadFile(out.File("s2.csv")), statistics);

    // berta_step of every run row, per number of persons, in run order.
    std::map<int, std::vector<double>> values;
    std::map<int, double> reached;
    const auto cellsOf = [](const std::string& text) {
        std::vector<std::vector<std::string>> rows;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (line.empty() || line[0] == '#' || line.starts_with("point"))
                continue;
            std::vector<std::string> cells;
            std::istringstream row(line);
            for (std::string cell; std::getline(row, cell, ',');)
                cells.push_back(cell);
            // Reading with getline drops an empty last cell, and the two files need not have
            // equally many columns. Filling up to 19 keeps the fixed indexes below valid for both.
            cells.resize(19);
            rows.push_back(cells);
        }
        return rows;
    };
    for (const std::vector<std::string>& cells : cellsOf(summary))
        values[std::stoi(cells[2])].push_back(cells[8].empty() ? 401.0 : std::stod(cells[8]));
    for (const std::vector<std::string>& cells : cellsOf(statistics))
        if (cells[8] == "precision_pct") {
            EXPECT_EQ(cells[7], "berta_step");
            reached[std::stoi(cells[2])] = std::stod(cells[9]);
        }
    ASSERT_EQ(values.size(), 2u);
    for (const auto& [persons, runs] : values) {
        SCOPED_TRACE(persons);
        // Runs are played in blocks of 10, so any other count would mean a configuration stopped
        // inside a block.
        ASSERT_EQ(runs.size() % 10, 0u);
        zirpax::sensitivity::TRunningMoments moments;
        // The moments grow run by run in file order. With 30 runs the precision is checked after
        // 10 and after 20, where it must still miss the target; the state after 30 is judged below
        // the loop.
        for (std::size_t i = 0; i < runs.size(); ++i) {
            moments.Add(runs[i]);
            // Every earlier block missed the target.
            if ((i + 1) % 10 == 0 && i + 1 < runs.size()) {
                EXPECT_GT(zirpax::sensitivity::RelativeHalfWidth(moments), 0.05) << i + 1;
            }
        }
        const double last = zirpax::sensitivity::RelativeHalfWidth(moments);
        EXPECT_TRUE(last <= 0.05 || runs.size() == 60) << last << " after " << runs.size();
        // The statistics give percent where the function gives a share, so 0.05 stands as 5. Only
        // a few last bits may differ, which obliges the tool to print nearly full precision. A
        // missing row would read as 0, since the map adds it on access.
        EXPECT_DOUBLE_EQ(reached[persons], 100 * last);
    }
    // Not every configuration took the same number of runs here, or the test shows little.
    EXPECT_NE(values.begin()->second.size(), values.rbegin()->second.size());
}

// Interrupted, a command with --sensitivity keeps every step of its finished runs, and
// --resume goes on to the bytes of an uninterrupted run.
TEST(DesignTool, SensitivityResumesToTheSameBytes)
{
    TScratchFolder out;
    // Persons and Anton vary, so 8 rows of 4 points with 4 runs each make 128 runs of 200 steps on
    // one thread. The command must last long enough for the signal to reach it at work.
    const std::vector<std::string> design{
        "--design", "sobol:8", "--persons", "200:2000", "--anton", "0,0:59,59", "--steps",
        "200",      "--runs",  "4",         "--seed",   "11",      "--threads", "1"};
    const TToolRun whole = RunTool(With(design, {"--sensitivity", out.File("whole.csv")}));
    ASSERT_EQ(whole.ExitCode, 0) << whole.Err;
    TToolSetup interrupt;
    interrupt.Folder = out.Path;
    interrupt.Signal = SIGINT;
    const TToolRun cut = RunTool(With(design, {"--sensitivity", "s.csv"}), interrupt);
    // Had the command ended before the signal, there would be nothing to resume, and the final
    // comparison would prove nothing.
    ASSERT_FALSE(cut.Missed) << "ended before it was at work";
    // 130 is 128 plus 2, the number of SIGINT, as shells report an interrupted command.
    ASSERT_EQ(cut.ExitCode, 130) << cut.Err;
    // Same folder but no signal: the relative name s.csv has to mean the same file for the resumed
    // command as for the cut one.
    TToolSetup here;
    here.Folder = out.Path;
    const TToolRun resumed = RunTool(With(design, {"--sensitivity", "s.csv", "--resume"}), here);
    ASSERT_EQ(resumed.ExitCode, 0) << resumed.Err;
    EXPECT_EQ(ReadFile(out.File("s.csv")), ReadFile(out.File("whole.csv")));
}
