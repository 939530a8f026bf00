/*
 * Runs the manual's own analysis code on real output of the batch program and checks what it
 * reads. The suite's setup plays one experiment into a scratch folder and keeps the text of its
 * three files. Each case then cuts its block out of the manual, appends a check that prints row
 * counts, points, seeds and column types, and runs the script in that folder. The printed lines
 * are compared with figures counted from the same files by Rows. The check needs the block to
 * leave data frames named table, summary and statistics.
 */
#include "Command.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Above 2^53, so a reader that takes it as a double changes it.
constexpr const char* Seed = "18446744073709551557";
// Keys of Texts, and also the first word of the lines the checks print. PythonCheck and RCheck
// spell the same names out, so a change here must be made there too.
const std::vector<std::string> Files{"table", "summary", "statistics"};

// The code blocks of the manual's analysis in language `language`.
std::vector<std::string> CodeBlocks(const std::string& language)
{
    std::istringstream manual(ReadTextFile(std::string(ZIRPAX_SOURCE_DIR) + "/docs/analysis.md"));
    std::vector<std::string> blocks;
    std::string block;
    bool in = false;
    for (std::string line; std::getline(manual, line);) {
        // The whole line must match. A block in another language is never entered, so its closing
        // fence changes nothing.
        if (!in && line == "```" + language) {
            in = true;
            block.clear();
        } else if (in && line == "```") {
            in = false;
            // A block counts only once its closing fence is seen; one left open at the end of the
            // manual is dropped.
            blocks.push_back(block);
        } else if (in) {
            block += line + '\n';
        }
    }
    return blocks;
}

// The block of `language` that holds `mark`; empty when none does.
std::string BlockOf(const std::string& language, const std::string& mark)
{
    // The first block with the mark wins, so a mark must not occur in an earlier block of the same
    // language.
    for (const std::string& block : CodeBlocks(language))
        if (block.find(mark) != std::string::npos)
            return block;
    return {};
}

// What the check after each recipe prints: "FILE rows N", "FILE points N", "FILE seed S",
// "FILE type COLUMN TYPE", "statistics mean X" and "summary missing N".
const char* PythonCheck = R"(
for name, frame in (("table", table), ("summary", summary), ("statistics", statistics)):
    print(name, "rows", len(frame))
    print(name, "points", frame.groupby("point").ngroups)
    print(name, "seed", frame["seed"].iloc[0])
    for column in ("point", "seed", "run", "carriers", "half_step", "value", "statistic"):
        if column in frame:
            print(name, "type", column, frame[column].dtype)
s = statistics
print("statistics mean",
      repr(float(s[(s.point == 3) & (s.output == "carriers") & (s.statistic == "mean")].value.iloc[0])))
print("summary missing", int(summary.half_step.isna().sum()))
)";

// Prints the same lines as PythonCheck. cat leaves a space before each line end, which the test
// drops by splitting into words. Seventeen significant digits are enough to give back the same
// double.
const char* RCheck = R"(
for (name in c("table", "summary", "statistics")) {
  frame <- get(name)
  cat(name, "rows", nrow(frame), "\n")
  cat(name, "points", length(unique(frame$point)), "\n")
  cat(name, "seed", frame$seed[1], "\n")
  for (column in c("point", "seed", "run", "carriers", "half_step", "value", "statistic"))
    if (column %in% names(frame)) cat(name, "type", column, class(frame[[column]])[1], "\n")
}
s <- statistics
cat("statistics mean",
    sprintf("%.17g", s$value[s$point == 3 & s$output == "carriers" & s$statistic == "mean"]), "\n")
cat("summary missing", sum(is.na(summary$half_step)), "\n")
)";

struct TRecipe
{
    const char* Name;
    const char* Language; // of the manual's code block
    const char* Mark;     // what tells its block from the others of the language
    // The interpreter and its options; the script's path is added as the last argument.
    std::vector<std::string> Program;
    const char* Check;
    // The type each reader gives: seed, point, run and counts, a step, value, statistic.
    const char* Seed;
    // Expected for point, run and carriers.
    const char* Whole;
    // Expected for half_step, which can be empty. In pandas that takes the nullable "Int64", as
    // plain "int64" has no missing value; R's integer has NA.
    const char* Step;
    const char* Value;
    const char* Text;
};

void PrintTo(const TRecipe& r, std::ostream* os)
{
    *os << r.Name;
}

// The seed's types differ because it is above 2^63: pandas needs uint64, while R's integer has 32
// bits and its numeric is a double, so there the digits are kept as text. The two R marks differ
// in one character, "read.csv(" and "read_csv(".
const TRecipe Recipes[] = {
    {"Pandas",
     "python",
     "pd.read_csv",
     {"/usr/bin/python3"},
     PythonCheck,
     "uint64",
     "int64",
     "Int64",
     "float64",
     "object"},
    {"ReadCsv",
     "r",
     "read.csv(",
     {"Rscript", "--vanilla"},
     RCheck,
     "character",
     "integer",
     "integer",
     "numeric",
     "character"},
    {"Readr",
     "r",
     "read_csv(",
     {"Rscript", "--vanilla"},
     RCheck,
     "character",
     "integer",
     "integer",
     "numeric",
     "character"},
};

bool OnPath(const std::string& program)
{
    // A name with a slash is tested as a path; a bare one is looked for in each folder of PATH.
    // With PATH unset there are no folders and the answer is false.
    if (program.find('/') != std::string::npos)
        return ::access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (::access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// The cells of a file's rows, after its comment lines, by the header's names.
std::vector<std::map<std::string, std::string>> Rows(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> header;
    std::vector<std::map<std::string, std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with('#'))
            continue;
        std::vector<std::string> cells;
        std::size_t at = 0;
        // Cuts at every comma; quotes have no meaning here. "a,,b" gives "a", "" and "b", so an
        // empty cell keeps its place and can be counted as missing.
        for (std::size_t comma; (comma = line.find(',', at)) != std::string::npos; at = comma + 1)
            cells.push_back(line.substr(at, comma - at));
        cells.push_back(line.substr(at));
        // The first line that is not a comment names the columns and is not a row.
        if (header.empty()) {
            header = cells;
            continue;
        }
        std::map<std::string, std::string>& row = rows.emplace_back();
        // A row shorter than the header lacks the last names, and at() on one of them then throws
        // in the test.
        for (std::size_t i = 0; i < header.size() && i < cells.size(); ++i)
            row[header[i]] = cells[i];
    }
    return rows;
}

// A design whose 16 points share 4 configurations, played once with a seed above 2^53:
// each file keeps the points apart only by its point column.
class Recipe : public testing::TestWithParam<TRecipe>
{
protected:
    static void SetUpTestSuite()
    {
        Folder = std::make_unique<TScratchFolder>();
        // Two inputs have ranges, so sobol:4 makes 4 * (2 + 2) = 16 points. Persons 200 or 201
        // with berta 0,0 or 0,1 leave only 4 different configurations for them.
        const TCommandRun run = RunCommand(
            {ZIRPAX_BATCH_PROGRAM, "--seed", Seed, "--design", "sobol:4", "--persons", "200:201",
             "--berta", "0,0:0,1", "--runs", "2", "--steps", "30", "--csv", "table.csv.gz",
             "--summary", "summary.csv", "--statistics", "statistics.csv"},
            Folder->Path);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        // The plain table, for the expected figures.
        const TCommandRun plain =
            RunCommand({ZIRPAX_BATCH_PROGRAM, "merge", "--csv", "-", "table.csv.gz"}, Folder->Path);
        ASSERT_EQ(plain.ExitCode, 0) << plain.Err;
        // Taken from standard output rather than from a file in the folder the recipes run in.
        Texts["table"] = plain.Out;
        Texts["summary"] = ReadTextFile(Folder->File("summary.csv"));
        Texts["statistics"] = ReadTextFile(Folder->File("statistics.csv"));
    }
    static void TearDownTestSuite() { Folder.reset(); }

    // One folder for all cases: the working directory of each script and the place it is written
    // to, under the case's name.
    static std::unique_ptr<TScratchFolder> Folder;
    static std::map<std::string, std::string> Texts;
};

std::unique_ptr<TScratchFolder> Recipe::Folder;
std::map<std::string, std::string> Recipe::Texts;

} // namespace

TEST_P(Recipe, ReadsEveryColumnWithItsTypeTheSeedExactAndThePointsApart)
{
    const TRecipe& r = GetParam();
    // Only the interpreter is looked for. If it is there but a package the recipe loads is not,
    // the script stops with an error and the case fails instead of being skipped.
    if (!OnPath(r.Program.front()))
        GTEST_SKIP() << r.Program.front() << " is not installed";
    const std::string recipe = BlockOf(r.Language, r.Mark);
    ASSERT_FALSE(recipe.empty()) << "no ```" << r.Language << " block with " << r.Mark;
    const std::string script = Folder->File(std::string(r.Name) + ".script");
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before the interpreter starts.
    std::ofstream(script) << recipe << r.Check;
    std::vector<std::string> argv = r.Program;
    argv.push_back(script);
    const TCommandRun run = RunCommand(argv, Folder->Path);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // Warnings are faults of the recipe too: a readr parse problem, a named column
    // that is not there.
    EXPECT_EQ(run.Err.find("arning"), std::string::npos) << run.Err;

    std::map<std::string, std::string> said;
    std::istringstream lines(run.Out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        ASSERT_GE(w.size(), 2u) << line;
        std::string key;
        // All words but the last make the key: "table type point int64" becomes "table type point"
        // with the value "int64".
        for (std::size_t i = 0; i + 1 < w.size(); ++i)
            key += (i ? " " : "") + w[i];
        said[key] = w.back();
    }

    std::map<std::string, std::string> expected;
    const std::map<std::string, const char*> types{
        {"point", r.Whole},    {"seed", r.Seed},   {"run", r.Whole},     {"carriers", r.Whole},
        {"half_step", r.Step}, {"value", r.Value}, {"statistic", r.Text}};
    std::string mean;
    int missing = 0;
    for (const std::string& file : Files) {
        const auto rows = Rows(Texts[file]);
        ASSERT_FALSE(rows.empty()) << file;
        std::set<std::string> points;
        for (const auto& row : rows) {
            points.insert(row.at("point"));
            // Adds 1 for an empty cell and 0 for a filled one, to match the NA count the check
            // prints.
            if (file == "summary")
                missing += row.at("half_step").empty();
            if (file == "statistics" && row.at("point") == "3" && row.at("output") == "carriers" &&
                row.at("statistic") == "mean")
                mean = row.at("value");
        }
        EXPECT_EQ(points.size(), 16u) << file;
        expected[file + " rows"] = std::to_string(rows.size());
        expected[file + " points"] = std::to_string(points.size());
        // Compared as text, digit for digit. The double nearest to this seed is 2^64, which ends
        // in 616 instead of 557.
        expected[file + " seed"] = Seed;
        for (const auto& [column, type] : types)
            if (rows.front().contains(column))
                expected[file + " type " + column] = type;
    }
    ASSERT_FALSE(mean.empty());
    expected["summary missing"] = std::to_string(missing);
    // Must come before said[...] below, which would insert an empty text for a missing key and
    // read it as 0.
    ASSERT_TRUE(said.contains("statistics mean")) << run.Out;
    // Read back as the very double the tool wrote at full precision.
    EXPECT_EQ(std::strtod(said["statistics mean"].c_str(), nullptr),
              std::strtod(mean.c_str(), nullptr))
        << said["statistics mean"] << " for " << mean;
    // Already compared as a number, since one double can be written in two ways, such as 0.1 and
    // 0.10000000000000001. The rest must match as whole maps, so an extra line printed by the
    // recipe fails too.
    said.erase("statistics mean");
    EXPECT_EQ(said, expected) << run.Out;
}

INSTANTIATE_TEST_SUITE_P(Analysis, Recipe, testing::ValuesIn(Recipes),
                         [](const testing::TestParamInfo<TRecipe>& p) { return p.param.Name; });
