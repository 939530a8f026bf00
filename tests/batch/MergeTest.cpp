/*
 * Runs the batch tool's merge command on shards' tables and compares exit codes, streams and
 * written files with what is expected. Two tests merge good shards and compare the results byte
 * for byte with files one process wrote; the second also edits good files to provoke refusals. The
 * last test takes its cases from NotOne: OwnTable makes the tables the shared folder does not
 * have, merge runs on them twice, and each case's Message builds the line it must print. The
 * shared folder has to be filled beforehand and is only read here; edited tables and outputs go to
 * scratch folders.
 */
#include "RunTool.h"
#include "ZirpaxVersion.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

void WriteFile(const std::string& path, const std::string& text)
{
    // Binary mode keeps the line ends as given. The stream is a temporary, closed at the end of
    // this statement, so the tool can read the whole file as soon as WriteFile returns.
    std::ofstream(path, std::ios::binary) << text;
}

// One process's outputs of the whole experiment, nine (configuration, run) pairs of three
// person counts, and the shards' tables, made once for every test by the fixture
// batch_merge_shards (MakeShards.cmake).
class Merge : public ::testing::Test
{
protected:
    static std::string File(const std::string& name)
    {
        return std::string(ZIRPAX_MERGE_SHARDS) + "/" + name;
    }
    static std::string Name(int i, int parts, const char* ext)
    {
        // Name(2, 3, ".csv") gives "part-2-of-3.csv"; shards count from 0, so i runs to parts - 1.
        return "part-" + std::to_string(i) + "-of-" + std::to_string(parts) + ext;
    }
};

} // namespace

// Whatever the cut and the order the tables come in, plain or gzip, the merge writes
// what one process writes, byte for byte; a gzip output is the same gzip bytes.
TEST_F(Merge, ShardsInAnyOrderGiveTheBytesOfOneProcess)
{
    struct TCase
    {
        int Parts;
        // The shard numbers as they are passed to merge. Order[k] goes with Ext[k], so both need
        // Parts entries: in the two-part case merge gets part-1-of-2.csv.gz, then part-0-of-2.csv.
        std::vector<int> Order;
        std::vector<const char*> Ext; // per shard, in Order
        bool GzipOut;
    };
    const std::vector<TCase> cases{
        {3, {2, 0, 1}, {".csv", ".csv", ".csv"}, false},
        {4, {3, 1, 0, 2}, {".csv.gz", ".csv.gz", ".csv.gz", ".csv.gz"}, true},
        {2, {1, 0}, {".csv.gz", ".csv"}, false},
        // More parts than pairs: three shards hold no runs, only their header.
        {12,
         {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
         {".csv", ".csv", ".csv", ".csv", ".csv", ".csv", ".csv", ".csv", ".csv", ".csv", ".csv.gz",
          ".csv.gz"},
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Parts) + " parts");
        TScratchFolder out;
        // The name is all that differs between a plain and a gzip output in the arguments, so its
        // ending is what asks for gzip.
        const std::string table = out.File(c.GzipOut ? "table.csv.gz" : "table.csv");
        std::vector<std::string> args{"merge",           "--csv",           table,
                                      "--summary",       out.File("s.csv"), "--plot",
                                      out.File("p.svg"), "--statistics",    out.File("st.csv")};
        for (std::size_t k = 0; k < c.Order.size(); ++k)
            args.push_back(File(Name(c.Order[k], c.Parts, c.Ext[k])));
        const TToolRun run = RunTool(args);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_TRUE(run.Err.empty()) << run.Err;
        // Equal gzip bytes also mean that nothing that changes from run to run, such as a time in
        // the gzip header, gets into the file.
        EXPECT_EQ(ReadFile(table), ReadFile(File(c.GzipOut ? "whole.csv.gz" : "whole.csv")));
        EXPECT_EQ(ReadFile(out.File("s.csv")), ReadFile(File("whole-summary.csv")));
        EXPECT_EQ(ReadFile(out.File("p.svg")), ReadFile(File("whole.svg")));
        EXPECT_EQ(ReadFile(out.File("st.csv")), ReadFile(File("whole-statistics.csv")));
    }
    // The gzip table holds the plain one.
    const TToolRun plain = RunTool({"merge", "--csv", "-", File("whole.csv.gz")});
    ASSERT_EQ(plain.ExitCode, 0) << plain.Err;
    EXPECT_EQ(plain.Out, ReadFile(File("whole.csv")));
}

// A stopped sweep with a thinned table: its shards' tables and summaries, in any order,
// merge to the bytes of one process; the summaries are needed for the outcomes, and the
// rows must keep to the cadence and end where a condition holds.
TEST_F(Merge, ThinnedTablesWithTheirSummariesGiveTheBytesOfOneProcess)
{
    const std::string t0 = File("thin-0.csv.gz");
    const std::string t1 = File("thin-1.csv.gz");
    const std::string t2 = File("thin-2.csv.gz");
    const std::string s0 = File("thin-summary-0.csv");
    const std::string s1 = File("thin-summary-1.csv");
    const std::string s2 = File("thin-summary-2.csv");
    TScratchFolder out;
    // Summaries and tables are mixed and no summary stands beside its own table in a fixed
    // pattern, so the pairing cannot come from the position of the arguments.
    const TToolRun run =
        RunTool({"merge", "--csv", out.File("t.csv"), "--summary", out.File("s.csv"), "--plot",
                 out.File("p.svg"), s2, t1, s0, t2, t0, s1});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(ReadFile(out.File("t.csv")), ReadFile(File("thin.csv")));
    EXPECT_EQ(ReadFile(out.File("s.csv")), ReadFile(File("thin-summary.csv")));
    EXPECT_EQ(ReadFile(out.File("p.svg")), ReadFile(File("thin.svg")));

    // More shards than pairs: the empty shards' summaries pair with no table.
    std::vector<std::string> fourteen{"merge", "--summary", out.File("s14.csv")};
    // From the last shard down to the first, each summary just before its table.
    for (int i = 13; i >= 0; --i)
        fourteen.insert(fourteen.end(), {File("thin14-summary-" + std::to_string(i) + ".csv"),
                                         File("thin14-" + std::to_string(i) + ".csv")});
    const TToolRun many = RunTool(fourteen);
    ASSERT_EQ(many.ExitCode, 0) << many.Err;
    EXPECT_EQ(ReadFile(out.File("s14.csv")), ReadFile(File("thin-summary.csv")));

    // The table alone needs no summaries.
    const TToolRun table = RunTool({"merge", "--csv", "-", t2, t1, t0});
    ASSERT_EQ(table.ExitCode, 0) << table.Err;
    EXPECT_EQ(table.Out, ReadFile(File("thin.csv")));

    // A run that ends early where no condition holds, or rows off the cadence.
    const std::string whole = ReadFile(File("thin.csv"));
    // Gives the offsets in `whole` at which the lines with this prefix start. The line feed in
    // front of the prefix keeps a match from starting inside a row, and the + 1 steps over it.
    const auto rowsOf = [&](std::string_view prefix) {
        std::vector<std::size_t> at;
        for (std::size_t i = whole.find('\n' + std::string(prefix)); i != std::string::npos;
             i = whole.find('\n' + std::string(prefix), i + 1))
            at.push_back(i + 1);
        return at;
    };
    // Run 0 of 100 persons: drop its last row, or move its second row off the cadence.
    const std::vector<std::size_t> rows = rowsOf("0,8,100,0,0,20,20,0,");
    // The edits and the expected line numbers use the second row, the last and the one before it.
    // With three rows the run still has two after the cut.
    ASSERT_GE(rows.size(), 3u);
    std::string cut = whole;
    // One past the row's line feed, so that erasing removes the line whole and leaves no empty one
    // behind.
    const std::size_t lastEnd = whole.find('\n', rows.back()) + 1;
    cut.erase(rows.back(), lastEnd - rows.back());
    std::string moved = whole;
    // The replaced stretch is the prefix and the one digit of the step, so step 8 becomes 7. The
    // length stays the same, and the offsets found in `whole` hold for `moved` too.
    moved.replace(rows[1], std::string("0,8,100,0,0,20,20,0,8").size(), "0,8,100,0,0,20,20,0,7");
    // Run 0 of 100 persons with the denial's majority flipped, which its last row belies.
    std::string flipped = ReadFile(s0);
    const std::size_t runRow = flipped.find("\n0,8,100,0,0,20,20,0,");
    // Needed before the next search: npos + 1 wraps round to 0, and the edit would then fall on
    // the end of the first line.
    ASSERT_NE(runRow, std::string::npos);
    // The last character before the row's line feed, which is its last column. It is a reference,
    // so the assignment below changes `flipped` itself.
    char& majority = flipped[flipped.find('\n', runRow + 1) - 1];
    majority = majority == '0' ? '1' : '0';
    TScratchFolder own;
    WriteFile(own.File("cut.csv"), cut);
    WriteFile(own.File("moved.csv"), moved);
    WriteFile(own.File("flipped.csv"), flipped);
    struct TCase
    {
        std::vector<std::string> Args;
        // Compared as a prefix, so a case may stop before wording or numbers it does not pin down.
        std::string Start; // of the line on standard error, after "zirpax-batch: "
    };
    const std::vector<TCase> cases{
        {{"--summary", out.File("x.csv"), t0, t1, t2},
         "--summary: the tables keep only some steps (--every or --final), so the runs' "
         "outcomes come from the shards' summaries: give each shard's --summary file with the "
         "tables"},
        {{"--plot", out.File("x.svg"), t0, t1, t2, s0, s1}, "--plot: the tables keep only"},
        {{"--csv", out.File("x.csv"), own.File("cut.csv")},
         own.File("cut.csv") + ":" +
             std::to_string(std::ranges::count(cut.substr(0, rows[rows.size() - 2]), '\n') + 1) +
             ": run 0 of persons 100, Anton at 0,0, Berta at 20,20 ends at step"},
        {{"--csv", out.File("x.csv"), own.File("moved.csv")},
         own.File("moved.csv") + ":" +
             std::to_string(std::ranges::count(whole.substr(0, rows[1]), '\n') + 1) +
             ": run 0 of persons 100, Anton at 0,0, Berta at 20,20 ends at step 7, before step "
             "60, where no --stop-when condition holds"},
        {{"--summary", out.File("x.csv"), t0, t1, t2, own.File("flipped.csv"), s1, s2},
         own.File("flipped.csv") +
             ":4: the summary's row of run 0 of persons 100, Anton at 0,0, Berta at 20,20 does "
             "not agree with its table's rows"},
        {{"--summary", out.File("x.csv"), t0, t1, t2, s0, s2, s1, File("thin-summary.csv")},
         File("thin-summary.csv") + " is the summary of a shard whose table is not given"},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> args{"merge"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const TToolRun bad = RunTool(args);
        EXPECT_EQ(bad.ExitCode, 2) << c.Start;
        // rfind with position 0 can match at the very start only, so this tests for a prefix
        // without searching the rest.
        EXPECT_EQ(bad.Err.rfind("zirpax-batch: " + c.Start, 0), 0u) << bad.Err;
        // The folder already holds the outputs of the good merges above, so the check is for this
        // one name and not for an empty folder.
        EXPECT_FALSE(fs::exists(out.File("x.csv")));
    }
}

namespace {

// Merge's fixture files keep their names; the others are a case's own, made by OwnTable.
std::string Shared(const std::string& name)
{
    // Does the same as Merge::File, which is a protected member and out of reach of the free
    // functions and the parameterised test below.
    return std::string(ZIRPAX_MERGE_SHARDS) + "/" + name;
}

// Line `line` of `text` replaced by `with`.
std::string ReplaceLine(std::string text, int line, const std::string& with)
{
    // The start of the current line. Lines count from 1, and the text must have at least `line` of
    // them, each ended by a line feed.
    std::size_t at = 0;
    for (int i = 1; i < line; ++i)
        at = text.find('\n', at) + 1;
    return text.replace(at, text.find('\n', at) - at, with);
}

const std::string Part1 = "part-1-of-3.csv";

// The counts of the last row of the fixture's shard 1 of 3, after its step 25.
std::string LastCounts()
{
    const std::string part1 = ReadFile(Shared(Part1));
    // The search runs from the end, and + 4 steps over ",25," to the first count. A last row
    // ending in ",2,25,3,0,1,194,0" gives "3,0,1,194,0"; the - 1 below drops the line feed.
    const std::size_t at = part1.rfind(",25,") + 4;
    return part1.substr(at, part1.size() - at - 1);
}

// Makes the table `name` that is not one of the fixture's at `path`: shard 1 of 3
// changed, or another experiment's table.
void OwnTable(const std::string& name, const std::string& path)
{
    const std::string part1 = ReadFile(Shared(Part1));
    const std::map<std::string, std::string> changed{
        {"bad-row.csv", ReplaceLine(part1, 6, "1,8,200,0,0,20,20,0,3,1,0,0,x,0")},
        {"bad-sum.csv", ReplaceLine(part1, 7, "1,8,200,0,0,20,20,0,4,1,0,0,1,0")},
        {"leading-zero.csv", ReplaceLine(part1, 4, "1,8,200,0,0,20,20,0,01,0,0,0,198,0")},
        {"no-end.csv", part1.substr(0, part1.size() - 1)},
        {"short.csv", part1.substr(0, part1.rfind('\n', part1.size() - 2) + 1)},
        {"extra.csv", part1 + part1.substr(part1.rfind('\n', part1.size() - 2) + 1)},
        {"not-ours.csv", "a,b,c\n1,2,3\n"},
        {"old-version.csv", ReplaceLine(part1, 2, "# written by zirpax-batch 0.9.0")},
        {"no-version.csv", ReplaceLine(part1, 2, "").erase(part1.find('\n') + 1, 1)},
        {"wrong-run.csv", ReplaceLine(part1, 4, "1,8,200,0,0,20,20,1,1,0,0,0,198,0")},
        {"wrong-point.csv", ReplaceLine(part1, 4, "0,8,200,0,0,20,20,0,1,0,0,0,198,0")},
    };
    if (const auto text = changed.find(name); text != changed.end()) {
        WriteFile(path, text->second);
        return;
    }
    if (name == "cut.csv.gz") {
        // Half of the compressed bytes: the gzip header is whole, but the data stops before the
        // stream's end.
        const std::string gz = ReadFile(Shared("part-1-of-3.csv.gz"));
        WriteFile(path, gz.substr(0, gz.size() / 2));
        return;
    }
    // Tables the tool has to play itself. Each "other-" entry changes one option of the fixture's
    // experiment, so that merge can object to that difference alone; two-axes.csv is a small
    // complete experiment.
    const std::map<std::string, std::vector<std::string>> played{
        {"other-seed.csv",
         {"--seed", "9", "--steps", "25", "--runs", "3", "--persons", "100:300:100", "--berta",
          "20,20", "--shard", "1/3"}},
        {"other-runs.csv",
         {"--seed", "8", "--steps", "25", "--runs", "4", "--persons", "100:300:100", "--berta",
          "20,20", "--shard", "1/3"}},
        {"other-persons.csv",
         {"--seed", "8", "--steps", "25", "--runs", "3", "--persons", "100:300:100", "--persons",
          "400", "--berta", "20,20", "--shard", "1/3"}},
        {"other-every.csv",
         {"--seed", "8", "--steps", "25", "--runs", "3", "--persons", "100:300:100", "--berta",
          "20,20", "--every", "5", "--shard", "1/3"}},
        {"other-stop.csv",
         {"--seed", "8", "--steps", "25", "--runs", "3", "--persons", "100:300:100", "--berta",
          "20,20", "--stop-when", "berta", "--shard", "1/3"}},
        {"two-axes.csv",
         {"--seed", "8", "--steps", "5", "--runs", "1", "--persons", "100:200:100", "--berta",
          "1,1", "--berta", "2,2"}},
    };
    // at() throws for an unknown name, so a new case's table has to be added to one of the maps or
    // handled above.
    std::vector<std::string> args = played.at(name);
    args.insert(args.end(), {"--csv", path});
    const TToolRun run = RunTool(args);
    // gtest allows ASSERT only in functions that return void, which is why OwnTable hands back no
    // result.
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
}

bool IsShared(const std::string& name)
{
    // Decides by the start of the name, so a table made by OwnTable must not be called "part-" or
    // "whole" something.
    return name.starts_with("part-") || name.starts_with("whole");
}

// Where a case's table is, in the fixture's folder or in `own`.
using TWhere = std::function<std::string(const std::string& name)>;

// Tables that are not one whole experiment, and the line merge says of them after
// "zirpax-batch: ", <N> standing for a number.
struct TNotOne
{
    // Becomes the end of the test's name, so it has to be unique and made of letters and digits.
    const char* Name;
    std::vector<std::string> Tables;
    // A function and not a string, because the messages contain full paths and the scratch
    // folder's path is known only once the test runs.
    std::function<std::string(const TWhere&)> Message;
};

// Prints for example "FirstShardMissing: part-1-of-3.csv part-2-of-3.csv.gz" in a failure, found
// by gtest through the namespace of TNotOne.
void PrintTo(const TNotOne& c, std::ostream* out)
{
    *out << c.Name << ":";
    for (const std::string& table : c.Tables)
        *out << " " << table;
}

// These strings and Part1 must be defined above NotOne: objects at file scope are initialised in
// the order of their definitions, and NotOne copies them.
const std::string P0 = "part-0-of-3.csv";
const std::string P2 = "part-2-of-3.csv.gz";

const TNotOne NotOne[] = {
    {"MiddleShardMissing",
     {P0, P2},
     [](const TWhere&) {
         // Shard 0 holds the three runs of 100 persons, shard 1 those of 200 and shard 2 those of
         // 300. The first pair nobody holds is named, so without shard 1 it is run 0 of 200
         // persons.
         return "no table holds run 0 of persons 200, Anton at 0,0, Berta at 20,20: a shard "
                "is missing";
     }},
    {"FirstShardMissing",
     {Part1, P2},
     [](const TWhere&) {
         return "no table holds run 0 of persons 100, Anton at 0,0, Berta at 20,20: a shard "
                "is missing";
     }},
    {"LastShardMissing",
     {P0, Part1},
     [](const TWhere&) {
         return "no table holds run 0 of persons 300, Anton at 0,0, Berta at 20,20: a shard "
                "is missing";
     }},
    {"AShardTwice",
     {P0, Part1, P2, "part-1-of-3.csv.gz"},
     [](const TWhere& at) {
         // The same rows once plain and once gzip: a run given twice is refused even where both
         // copies agree.
         return "run 0 of persons 200, Anton at 0,0, Berta at 20,20 is in both " + at(Part1) +
                " and " + at("part-1-of-3.csv.gz");
     }},
    {"AShardAndTheWhole",
     {P0, Part1, P2, "whole.csv"},
     [](const TWhere& at) {
         // The whole table overlaps all three shards, but the message names the first pair that is
         // held twice, run 0 of 100 persons, and so shard 0.
         return "run 0 of persons 100, Anton at 0,0, Berta at 20,20 is in both " + at(P0) +
                " and " + at("whole.csv");
     }},
    {"OtherSeed",
     {P0, "other-seed.csv", P2},
     [](const TWhere& at) {
         // The first table given is the one the others are measured against and is named second,
         // so the seeds come in the order 9, then 8.
         return at("other-seed.csv") + " and " + at(P0) +
                " are tables of different experiments: their seeds 9 and 8 differ";
     }},
    {"OtherRuns",
     {P0, "other-runs.csv", P2},
     [](const TWhere& at) {
         return at("other-runs.csv") + " and " + at(P0) +
                " are tables of different experiments: their runs 4 and 3 differ";
     }},
    {"OtherPersons",
     {P0, "other-persons.csv", P2},
     [](const TWhere& at) {
         return at("other-persons.csv") + " and " + at(P0) +
                " are tables of different experiments: their configurations differ";
     }},
    {"OtherKeptSteps",
     {P0, "other-every.csv", P2},
     [](const TWhere& at) {
         return at("other-every.csv") + " and " + at(P0) +
                " are tables of different experiments: their kept steps (--every, --final) "
                "differ";
     }},
    {"OtherStopConditions",
     {P0, "other-stop.csv", P2},
     [](const TWhere& at) {
         return at("other-stop.csv") + " and " + at(P0) +
                " are tables of different experiments: their stop conditions (--stop-when) "
                "differ";
     }},
    {"BadRow",
     {P0, "bad-row.csv", P2},
     [](const TWhere& at) {
         return at("bad-row.csv") + ":6: step 3 of run 0 of persons 200, Anton at 0,0, Berta at "
                                    "20,20 expected, found '1,8,200,0,0,20,20,0,3,1,0,0,x,0'";
     }},
    {"CountsThatDoNotAddUp",
     {P0, "bad-sum.csv", P2},
     [](const TWhere& at) {
         return at("bad-sum.csv") +
                ":7: the counts do not add up to the 198 ordinary persons or "
                "berta_reached is not 0 or 1: '1,8,200,0,0,20,20,0,4,1,0,0,1,0'";
     }},
    {"LeadingZeroInAStep",
     {P0, "leading-zero.csv", P2},
     [](const TWhere& at) {
         return at("leading-zero.csv") +
                ":4: step 1 of run 0 of persons 200, Anton at 0,0, Berta "
                "at 20,20 expected, found '1,8,200,0,0,20,20,0,01,0,0,0,198,0'";
     }},
    {"WrongRun",
     {P0, "wrong-run.csv", P2},
     [](const TWhere& at) {
         return at("wrong-run.csv") + ":4: step 1 of run 0 of persons 200, Anton at 0,0, Berta at "
                                      "20,20 expected, found '1,8,200,0,0,20,20,1,1,0,0,0,198,0'";
     }},
    {"NoLineEnd",
     {P0, "no-end.csv", P2},
     [](const TWhere& at) {
         // Only the final line feed is gone; the last row's text is complete and is refused all
         // the same.
         return at("no-end.csv") + ":78: the file ends in the middle of a row";
     }},
    {"ShortTable",
     {P0, "short.csv", P2},
     [](const TWhere& at) {
         return at("short.csv") + ": ends after line 77, before step 25 of run 2 of persons 200, "
                                  "Anton at 0,0, Berta at 20,20";
     }},
    {"RowAfterTheLastRun",
     {P0, "extra.csv", P2},
     [](const TWhere& at) {
         // The table's last row stands there twice. Its counts come out of the simulation, so they
         // are read from the fixture and not written here.
         return at("extra.csv") +
                ":79: a row after the last run the table holds (run 2 of persons "
                "200, Anton at 0,0, Berta at 20,20): '1,8,200,0,0,20,20,2,25," +
                LastCounts() + "'";
     }},
    // The point must be the one the row's place names, whatever its configuration.
    {"WrongPoint",
     {P0, "wrong-point.csv", P2},
     [](const TWhere& at) {
         return at("wrong-point.csv") + ":4: step 1 of run 0 of persons 200, Anton at 0,0, "
                                        "Berta at 20,20 expected, found "
                                        "'0,8,200,0,0,20,20,0,1,0,0,0,198,0'";
     }},
    {"StatisticsAmongTheTables",
     {P0, "whole-statistics.csv"},
     [](const TWhere& at) {
         return at("whole-statistics.csv") +
                ":3: a table of statistics, which merge makes from the shards' tables "
                "(--statistics): give the tables, and their summaries where they are thinned";
     }},
    {"NotATableOfTheTool",
     {P0, "not-ours.csv"},
     [](const TWhere& at) {
         return at("not-ours.csv") + ":1: not a table of zirpax-batch: its first line must be the "
                                     "experiment's, '# zirpax-batch --seed ...'";
     }},
    {"ASummaryWithoutItsTable",
     {P0, "whole-summary.csv"},
     [](const TWhere& at) {
         return at("whole-summary.csv") + " is the summary of a shard whose table is not given";
     }},
    {"OldVersion",
     {P0, "old-version.csv", P2},
     [](const TWhere& at) {
         // The version is taken from the build, so the text follows it; the case needs that
         // version to be later than 0.9.0.
         return at("old-version.csv") +
                ":2: written by zirpax-batch 0.9.0, an older version than this one, " +
                ZIRPAX_VERSION +
                ", whose files differ: merge the tables with the version that played them, or "
                "play the shards again with this one";
     }},
    {"NoVersion",
     {P0, "no-version.csv", P2},
     [](const TWhere& at) {
         return at("no-version.csv") + ":2: not written by this version, written by zirpax-batch " +
                ZIRPAX_VERSION +
                " (found 'point,seed,persons,anton_x,anton_y,berta_x,berta_y,run,step,carriers,"
                "deniers,passive,untouched,berta...'): merge the tables with the version that "
                "played them";
     }},
    {"MissingFile",
     {P0, "missing.csv"},
     [](const TWhere& at) {
         // The test leaves this file unmade; the end of the line is the system's own text for a
         // file that does not exist.
         return at("missing.csv") + ": cannot read: No such file or directory";
     }},
    {"CutGzip",
     {P0, "cut.csv.gz", P2},
     [](const TWhere& at) {
         // How many lines come out before the cut depends on the compressed bytes, so the number
         // is left open.
         return at("cut.csv.gz") + ": cannot read after line <N>: unexpected end of file";
     }},
    {"PlotOfTwoAxes",
     {"two-axes.csv"},
     [](const TWhere&) {
         // Two person counts times two places of Berta make the 4 configurations. The table itself
         // is whole; it is the --plot in the test's arguments that cannot be served.
         return std::string("--plot: no plot for a sweep in which more than one of --persons, "
                            "--anton and --berta takes several values (4 configurations): a "
                            "plot has one input on its x axis; sweep one of them, or leave "
                            "--plot out and plot the summary");
     }},
};

class TablesThatAreNotOneExperiment : public testing::TestWithParam<TNotOne>
{
};

} // namespace

// Every way the tables can fail to be one whole experiment: exit code 2, one line
// naming the fault (and the file and line of a bad row), and no file written, nor a
// byte streamed.
TEST_P(TablesThatAreNotOneExperiment, WriteNothing)
{
    const TNotOne& c = GetParam();
    // Kept apart from the output folder below, which has to be empty after the run and so cannot
    // hold the made tables.
    TScratchFolder own;
    const TWhere at = [&own](const std::string& name) {
        return IsShared(name) ? Shared(name) : own.File(name);
    };
    std::vector<std::string> tables;
    for (const std::string& name : c.Tables) {
        // missing.csv still gets a path below, so merge is given the name of a file that was never
        // made.
        if (!IsShared(name) && name != "missing.csv")
            OwnTable(name, at(name));
        tables.push_back(at(name));
    }
    std::string expected = "zirpax-batch: " + c.Message(at) + "\n";
    // The same tables serve both rounds. With standard output a row cannot be taken back once
    // written, so this round shows that the faults are found before the first one goes out.
    for (const bool toStandardOutput : {false, true}) {
        SCOPED_TRACE(toStandardOutput ? "table to standard output" : "table to a file");
        TScratchFolder out;
        std::vector<std::string> args{
            "merge",          "--csv",           toStandardOutput ? "-" : out.File("t.csv.gz"),
            "--summary",      out.File("s.csv"), "--plot",
            out.File("p.svg")};
        args.insert(args.end(), tables.begin(), tables.end());
        const TToolRun run = RunTool(args);
        EXPECT_EQ(run.ExitCode, 2);
        const std::size_t number = expected.find("<N>");
        if (number != std::string::npos) {
            // With a placeholder the line is compared in two parts, before and after it; + 3 steps
            // over the characters of "<N>", and what the tool prints in between is not checked.
            EXPECT_EQ(run.Err.substr(0, number), expected.substr(0, number));
            EXPECT_TRUE(run.Err.ends_with(expected.substr(number + 3))) << run.Err;
        } else {
            EXPECT_EQ(run.Err, expected);
        }
        EXPECT_TRUE(run.Out.empty()) << "streamed before the fault was found";
        // Covers the summary and the plot as well as the table, and any temporary file the listing
        // would show.
        EXPECT_TRUE(FolderContents(out.Path).empty());
    }
}

// The name function replaces gtest's running number, so a case can be picked by its name, as in
// Merge/TablesThatAreNotOneExperiment.WriteNothing/OldVersion.
INSTANTIATE_TEST_SUITE_P(Merge, TablesThatAreNotOneExperiment, testing::ValuesIn(NotOne),
                         [](const testing::TestParamInfo<TNotOne>& p) { return p.param.Name; });
