// --points FILE.csv: configurations given one a row, a design made elsewhere, played in
// the file's order as any experiment is, sharded and merged.
#include "tables/PointsFile.h"

#include "RunTool.h"
#include "experiment/ValueText.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The stream is a temporary, destroyed at the end of the statement, so the text is flushed and the
// file closed before a tool started next reads it. Binary mode writes line ends exactly as given.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Turns either result of the reader into one string, so that a single table of cases can hold
// files taken and files refused: a point becomes "300 1,2 3,4;", and a refusal becomes its message
// alone. An exception of another type is not caught here and fails the test.
std::string PointsOf(const std::string& text)
{
    std::string out;
    try {
        for (const zirpax::TStartValues& p : zirpax::tables::ReadPointsText(text, "p.csv"))
            out += std::to_string(p.PersonCount) + " " + std::to_string(p.AntonX) + "," +
                   std::to_string(p.AntonY) + " " + std::to_string(p.BertaX) + "," +
                   std::to_string(p.BertaY) + ";";
    } catch (const zirpax::experiment::EValueFault& e) {
        return e.what();
    }
    return out;
}

const std::string Header = "persons,anton_x,anton_y,berta_x,berta_y\n";

} // namespace

// Messages are compared whole, so a change to their wording, line or column must be made here too.
// The limits are tried from both sides: cell 59 is taken and 60 refused. A number of twenty nines,
// too large for 64 bits, must be reported as out of range and not as something other than a
// number, while a row of over 5000 bytes is refused for its length.
TEST(PointsFile, RowsAreReadInTheFilesOrder)
{
    // clang-format off
    const std::vector<std::pair<std::string, std::string>> cases{
        {Header + "300,1,2,3,4\n20,0,0,59,59\n", "300 1,2 3,4;20 0,0 59,59;"},
        // Columns in any order, others ignored, a quoted cell, leading zeros decimal.
        {"point,berta_y,berta_x,anton_y,anton_x,persons,label\n0,4,3,2,1,0300,\"a,b\"\n", "300 1,2 3,4;"},
        {Header + "\"300\",1,2,3,4", "300 1,2 3,4;"},        // no line end after the last row
        {"persons,anton_x,anton_y,berta_x,berta_y\r\n300,1,2,3,4\r\n\r\n", "300 1,2 3,4;"},
        {Header + "300,1,2,3,4\n\n300,1,2,3,4\n", "300 1,2 3,4;300 1,2 3,4;"}, // a point again
        {"", "p.csv: no header: its first line must name the columns persons,anton_x,anton_y,berta_x,berta_y"},
        {Header, "p.csv: no points: a row after the header for each configuration"},
        {"persons,anton_x,anton_y,berta_x\n1,2,3,4\n", "p.csv:1: the header names no column berta_y; it must name persons,anton_x,anton_y,berta_x,berta_y"},
        {"persons,anton_x,anton_y,berta_x,berta_y,persons\n", "p.csv:1: the header names the column persons twice"},
        {Header + "300,1,2,3\n", "p.csv:2: 4 cells, and the header names 5 columns"},
        {Header + "300,1,2,3,4\n1,1,2,3,4\n", "p.csv:3: persons (column 1): 1 is not in 2..5000"},
        {Header + "300,1,60,3,4\n", "p.csv:2: anton_y (column 3): 60 is not in 0..59"},
        {Header + "300.0,1,2,3,4\n", "p.csv:2: persons (column 1): '300.0' is not a whole number"},
        {Header + "300,1,2,3,-4\n", "p.csv:2: berta_y (column 5): '-4' is not a whole number"},
        {Header + "300,1,2,,4\n", "p.csv:2: berta_x (column 4): empty value"},
        {Header + std::string(5000, '1') + ",0,0,1,1\n", "p.csv:2: longer than 4096 bytes: not a row of points"},
        {Header + "300,1,2,3,99999999999999999999\n", "p.csv:2: berta_y (column 5): '99999999999999999999' is not in 0..59"},
        {Header + "\"300,1,2,3,4\n", "p.csv:2: a quote is left open, or text follows a closing quote"},
    };
    // clang-format on
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(PointsOf(text), expected) << text;
}

// The points are configurations 0..K-1 in the file's order; shards of them merged give
// the bytes of one process, and the line of every output names the file as given.
TEST(PointsFile, PointsPlayInOrderAndShardsMergeToTheWhole)
{
    TScratchFolder scratch;
    // The person counts 90, 30, 60 are in no sorted order, so a tool that sorted the points would
    // fail the comparison of configurations below.
    WriteText(scratch.File("points.csv"), Header + "90,5,5,50,50\n30,0,0,59,59\n60,9,9,1,1\n");
    // Three points with three runs each make 9 runs, which four shards cannot share out equally.
    const std::vector<std::string> experiment{"--points", "points.csv", "--seed", "6",
                                              "--steps",  "20",         "--runs", "3"};
    const TToolRun whole = RunTool(With(experiment, {"--csv", "w.csv", "--summary", "w-s.csv"}),
                                   {.Folder = scratch.Path});
    ASSERT_EQ(whole.ExitCode, 0) << whole.Err;
    const std::vector<std::string> lines = Lines(ReadFile(scratch.File("w-s.csv")));
    // The loop below starts at index 3, so without a fourth line it would compare nothing.
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(lines[0], "# zirpax-batch --seed 6 --steps 20 --runs 3 --points points.csv");
    std::vector<std::string> configurations; // point, seed and start, in the order of the rows
    for (std::size_t i = 3; i < lines.size(); ++i) {
        // Cuts the row before its seventh comma, which leaves point, seed, persons and the four
        // coordinates: a row that begins "0,6,90,5,5,50,50," becomes "0,6,90,5,5,50,50".
        std::string start = lines[i];
        for (int cells = 0, at = 0; cells < 7; ++at)
            if (start[at] == ',' && ++cells == 7)
                start.resize(at);
        // Only neighbouring repeats are dropped. A configuration whose rows were torn apart by
        // another's would be listed twice and fail the comparison.
        if (configurations.empty() || configurations.back() != start)
            configurations.push_back(start);
    }
    EXPECT_EQ(configurations,
              (std::vector<std::string>{"0,6,90,5,5,50,50", "1,6,30,0,0,59,59", "2,6,60,9,9,1,1"}));

    std::vector<std::string> merge{"merge", "--csv", "m.csv", "--summary", "m-s.csv"};
    // The shards are played and handed to merge out of order, so merge has to find the order of
    // the runs by itself.
    for (const char* part : {"1/4", "3/4", "0/4", "2/4"}) {
        // The first character of the part is the shard's number, so "1/4" writes part-1.csv and
        // part-1-s.csv.
        const std::string name = std::string("part-") + part[0];
        const TToolRun shard = RunTool(With(experiment, {"--shard", part, "--csv", name + ".csv",
                                                         "--summary", name + "-s.csv"}),
                                       {.Folder = scratch.Path});
        ASSERT_EQ(shard.ExitCode, 0) << shard.Err;
        // Tables and summaries go into the same list of inputs, so merge must tell the two kinds
        // apart.
        merge = With(merge, {name + ".csv", name + "-s.csv"});
    }
    const TToolRun merged = RunTool(merge, {.Folder = scratch.Path});
    ASSERT_EQ(merged.ExitCode, 0) << merged.Err;
    // Equal bytes include the first line, so a merged file names the experiment without a trace of
    // its shards.
    EXPECT_EQ(ReadFile(scratch.File("m.csv")), ReadFile(scratch.File("w.csv")));
    EXPECT_EQ(ReadFile(scratch.File("m-s.csv")), ReadFile(scratch.File("w-s.csv")));

    // Points changed after the shards played are not theirs: merge refuses them.
    WriteText(scratch.File("points.csv"), Header + "90,5,5,50,50\n31,0,0,59,59\n60,9,9,1,1\n");
    // Only the second point's persons differ, 31 for 30, with as many rows as before. The command
    // does not name points.csv, so merge can know of it only through the shards' own files.
    const TToolRun changed =
        RunTool({"merge", "--csv", "c.csv", "part-0.csv", "part-1.csv", "part-2.csv", "part-3.csv"},
                {.Folder = scratch.Path});
    EXPECT_EQ(changed.ExitCode, 2) << changed.Err;
    // A refusal must come without leaving an output behind, not even an empty one.
    EXPECT_FALSE(FileExists(scratch.File("c.csv")));
}

TEST(PointsFile, AFileOrAnOptionThatDoesNotFitIsRefused)
{
    TScratchFolder scratch;
    WriteText(scratch.File("p.csv"), Header + "90,5,5,50,50\n");
    WriteText(scratch.File("bad.csv"), Header + "90,5,5,50,50\n90,5,5,50,60\n");
    // clang-format off
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"--points", "bad.csv"}, "--points: bad.csv:3: berta_y (column 5): 60 is not in 0..59"},
        {{"--points", "none.csv"}, "--points: none.csv: cannot read: No such file or directory"},
        {{"--points", "p.txt"}, "--points: 'p.txt' does not end in .csv or .csv.gz"},
        {{"--points", "p.csv", "--persons", "30"}, "--points: not with --persons: the file gives every configuration's persons and cells"},
        {{"--anton", "1,1", "--points", "p.csv"}, "--points: not with --anton: the file gives every configuration's persons and cells"},
        {{"--points", "p.csv", "--design", "lhs:4"}, "--points: not with --design: the file gives every configuration's persons and cells"},
        {{"--points", "p.csv", "--points", "p.csv"}, "--points: given more than once"},
        {{"--points", "p.csv", "--runs", "2", "--sensitivity", "i.csv"}, "--sensitivity: indices need the points of a Sobol design, whose structure given points (--points) do not tell; give --design sobol:N"},
    };
    // clang-format on
    for (const auto& [args, message] : cases) {
        // An output is asked for in each case, so its absence afterwards shows that the refusal
        // left nothing in its place. The file p.txt is never written here, yet its message is
        // about the ending: the name is checked before any reading.
        const TToolRun run = RunTool(With(args, {"--csv", "out.csv"}), {.Folder = scratch.Path});
        EXPECT_EQ(run.ExitCode, 2) << message;
        // The whole of standard error is compared, so a second message or a usage text after the
        // first would fail.
        EXPECT_EQ(run.Err, "zirpax-batch: " + message + "\n");
        EXPECT_FALSE(FileExists(scratch.File("out.csv")));
    }
}
