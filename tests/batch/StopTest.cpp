/*
 * Runs the batch tool on one fixed experiment and checks its rows, summary and refusals against
 * results worked out here. Play runs the tool and returns its table as text, Cells cuts that into
 * fields, and Runs groups the rows by run, so a test can walk the unshortened rows, build the rows
 * it expects and compare them as text. The fixed seed in the shared experiment is what lets
 * separate calls of the tool be compared.
 */
#include "RunTool.h"

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// The tool's stop conditions, measuring cadence and outcome columns, held against the
// full table of the same experiment: the same draws, so every row a stopped or thinned
// table keeps is a row of the full table, and every outcome can be found in it.
namespace {

// Two configurations so that the rows of several runs and configurations follow on.
const std::vector<std::string> Experiment{"--seed",    "21",   "--steps",   "300",
                                          "--runs",    "4",    "--persons", "1000",
                                          "--persons", "2500", "--berta",   "20,20"};

struct TRow
{
    // Ends with a comma, as it is both the key in the map and the start of Text; a test that looks
    // up a run must build it the same way.
    std::string Run; // the columns up to the run: configuration and run
    long long Step = 0;
    // The first four add up to the ordinary persons, which is how the tests get that number; the
    // last is a flag, 1 once reached.
    std::vector<long long> Counts; // carriers, deniers, passive, untouched, berta_reached
    std::string Text;
};

std::vector<std::string> Args(const std::vector<std::string>& extra)
{
    std::vector<std::string> args = Experiment;
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// Splits a table or a summary into fields, leaving out the '#' lines and the header, which is
// known by its first column name.
std::vector<std::vector<std::string>> Cells(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with('#') || line.starts_with("point,"))
            continue;
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, ',');)
            cells.push_back(cell);
        // getline yields no field after a final comma, so "3,,7," would give three cells; the
        // empty fourth is added here to keep the columns in place.
        if (line.ends_with(','))
            cells.emplace_back();
        rows.push_back(cells);
    }
    return rows;
}

// Each run's rows, in order.
std::map<std::string, std::vector<TRow>> Runs(const std::string& table)
{
    // The keys sort as text, not by number, which does no harm as runs are looked up by key;
    // within a run the rows keep the order of the table.
    std::map<std::string, std::vector<TRow>> runs;
    for (const std::vector<std::string>& c : Cells(table)) {
        TRow row;
        // Columns 0 to 7 name the configuration and run, 8 is the step and 9 to 13 are the counts;
        // a column added to the table shifts these indexes.
        for (int i = 0; i < 8; ++i)
            row.Run += c[static_cast<std::size_t>(i)] + ',';
        row.Step = std::stoll(c[8]);
        for (std::size_t i = 9; i < 14; ++i)
            row.Counts.push_back(std::stoll(c[i]));
        row.Text = row.Run;
        for (std::size_t i = 8; i < 14; ++i)
            row.Text += c[i] + (i < 13 ? "," : "");
        runs[row.Run].push_back(row);
    }
    return runs;
}

std::string Play(const std::vector<std::string>& extra)
{
    std::vector<std::string> args = Args(extra);
    args.insert(args.end(), {"--csv", "-"});
    const TToolRun run = RunTool(args);
    // EXPECT rather than ASSERT, since ASSERT needs a function returning void; after a failure the
    // caller still gets whatever was printed.
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    return run.Out;
}

} // namespace

// A stopped run's rows are the full run's rows up to the first step at which its
// condition holds, found here from the full table.
TEST(StopWhen, RowsAreTheFullRunsUpToTheFirstStepTheConditionHolds)
{
    const auto full = Runs(Play({}));
    struct TCase
    {
        const char* Condition;
        // Captureless lambdas convert to this plain pointer. Shares are tested in whole numbers to
        // avoid rounding: with 998 ordinary persons, 50% holds from 499 carriers on, as 2 * 499 =
        // 998.
        bool (*Holds)(const TRow& row, long long ordinary);
    };
    // clang-format off
    const std::vector<TCase> cases{
        {"berta", [](const TRow& r, long long) { return r.Counts[4] == 1; }},
        {"carriers>=50%", [](const TRow& r, long long o) { return 2 * r.Counts[0] >= o; }},
        {"deniers>=100", [](const TRow& r, long long) { return r.Counts[1] >= 100; }},
        {"untouched<100", [](const TRow& r, long long) { return r.Counts[3] < 100; }},
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Condition);
        const auto stopped = Runs(Play({"--stop-when", c.Condition}));
        ASSERT_EQ(stopped.size(), full.size());
        int early = 0;
        for (const auto& [run, rows] : full) {
            // Safe to read the first row, as Runs makes an entry only when it has a row to put in
            // it.
            const long long ordinary =
                rows[0].Counts[0] + rows[0].Counts[1] + rows[0].Counts[2] + rows[0].Counts[3];
            std::vector<std::string> expected;
            for (const TRow& row : rows) {
                // Added before the check, so the row that meets the condition is kept as the last
                // one; a run that does not meet it is expected whole.
                expected.push_back(row.Text);
                if (c.Holds(row, ordinary))
                    break;
            }
            // Adds 1 when the run was cut short; a condition first met on the final step does not
            // count.
            early += expected.size() < rows.size();
            std::vector<std::string> got;
            for (const TRow& row : stopped.at(run))
                got.push_back(row.Text);
            EXPECT_EQ(got, expected) << run;
        }
        EXPECT_GT(early, 0) << "no run stopped early: the case shows nothing";
    }
}

// --every K keeps the steps K, 2K, ... and the last played; --final only the last.
TEST(StopWhen, EveryAndFinalKeepTheFullTablesRowsAtTheirSteps)
{
    for (const std::vector<std::string>& stop :
         {std::vector<std::string>{}, {"--stop-when", "berta"}}) {
        // With a stop condition the reference is itself the stopped table, so the last row kept
        // must be the step at which the run stopped.
        const auto full = Runs(Play(stop));
        for (const std::vector<std::string>& cadence :
             {std::vector<std::string>{"--every", "7"}, {"--every", "250"}, {"--final"}}) {
            std::vector<std::string> extra = stop;
            extra.insert(extra.end(), cadence.begin(), cadence.end());
            SCOPED_TRACE(extra.front() + " " + cadence.back());
            const auto thinned = Runs(Play(extra));
            ASSERT_EQ(thinned.size(), full.size());
            // 0 stands for --final, and the test below checks for it before taking the remainder,
            // which would otherwise divide by zero.
            const long long every = cadence.front() == "--final" ? 0 : std::stoll(cadence.back());
            for (const auto& [run, rows] : full) {
                std::vector<std::string> expected;
                // The last row is told by its address, whatever its step. A run of all 300 steps
                // keeps 250 and 300 with --every 250, and 7, 14, ... 294 and 300 with --every 7.
                for (const TRow& row : rows)
                    if (&row == &rows.back() || (every > 0 && row.Step % every == 0))
                        expected.push_back(row.Text);
                std::vector<std::string> got;
                for (const TRow& row : thinned.at(run))
                    got.push_back(row.Text);
                EXPECT_EQ(got, expected) << run;
            }
        }
    }
}

// Every outcome column of a run, found again from the full table's rows; the summary of
// a thinned table has the same outcomes, as they come from every step played.
TEST(StopWhen, OutcomeColumnsAreThoseOfTheFullTable)
{
    const std::vector<std::string> stop{"--stop-when", "deniers>=5%"};
    const auto full = Runs(Play(stop));
    std::vector<std::string> args = Args(stop);
    args.insert(args.end(), {"--summary", "-"});
    const TToolRun summary = RunTool(args);
    ASSERT_EQ(summary.ExitCode, 0) << summary.Err;
    // These follow the --summary already in args; the table goes to /dev/null so that standard
    // output holds the summary alone.
    args.insert(args.end(), {"--final", "--csv", "/dev/null"});
    const TToolRun thinned = RunTool(args);
    ASSERT_EQ(thinned.ExitCode, 0) << thinned.Err;
    // Compared from the first line break on, as the first line records the options of the call and
    // not results.
    EXPECT_EQ(thinned.Out.substr(thinned.Out.find('\n')),
              summary.Out.substr(summary.Out.find('\n')));

    int runs = 0;
    int stopped = 0;
    for (const std::vector<std::string>& c : Cells(summary.Out)) {
        ++runs;
        std::string run;
        for (int i = 0; i < 8; ++i)
            run += c[static_cast<std::size_t>(i)] + ',';
        const std::vector<TRow>& rows = full.at(run);
        const TRow& last = rows.back();
        const long long ordinary =
            last.Counts[0] + last.Counts[1] + last.Counts[2] + last.Counts[3];
        std::optional<long long> berta;
        std::optional<long long> half;
        std::optional<long long> peakStep;
        long long peak = 0;
        // Half needs strictly more than half the persons, unlike the >= of the stop conditions.
        // The peak moves only on a higher count, so the earliest step of a tie stays, and a run
        // without deniers has peak 0 and no peak step.
        for (const TRow& row : rows) {
            if (row.Counts[4] == 1 && !berta)
                berta = row.Step;
            if (2 * row.Counts[0] > ordinary && !half)
                half = row.Step;
            if (row.Counts[1] > peak) {
                peak = row.Counts[1];
                peakStep = row.Step;
            }
        }
        // A step that did not come is an empty cell, not 0.
        const auto text = [](std::optional<long long> v) {
            return v ? std::to_string(*v) : std::string();
        };
        // The last row is enough, since a stopped run ends where the condition first holds. 5% as
        // whole numbers: of 998 persons, 50 deniers stop the run (1000 >= 998) and 49 do not
        // (980).
        const bool stops = 20 * last.Counts[1] >= ordinary;
        stopped += stops;
        // In the order of the summary's columns from the ninth on, after the eight that name the
        // run.
        const std::vector<std::string> expected{text(berta),
                                                std::to_string(last.Counts[0]),
                                                std::to_string(last.Counts[1]),
                                                std::to_string(last.Counts[2]),
                                                std::to_string(last.Counts[3]),
                                                std::to_string(last.Step),
                                                stops ? "1" : "0",
                                                text(half),
                                                std::to_string(peak),
                                                text(peakStep),
                                                2 * last.Counts[1] > ordinary ? "1" : "0"};
        EXPECT_EQ(std::vector<std::string>(c.begin() + 8, c.end()), expected) << run;
    }
    // Two configurations of four runs; the count also catches a summary that came out empty, for
    // which the loop would check nothing.
    EXPECT_EQ(runs, 8);
    EXPECT_GT(stopped, 0);
}

TEST(StopWhen, ABadConditionIsRefusedSayingWhatIsAllowed)
{
    const std::string grammar = "berta, unchanged:K, or COUNT OP VALUE with COUNT carriers, "
                                "deniers, passive or untouched, OP one of == != < <= > >=, and "
                                "VALUE a whole number, a share N% of the ordinary persons "
                                "(0..100) or another COUNT";
    // Text that does not fit the grammar gets the whole grammar as its reason, and the names are
    // case-sensitive. A well-formed condition with a number out of range gets just that range: 0
    // is below 1, 120 above 100 and 5001 above 5000.
    const std::pair<const char*, std::string> cases[] = {
        {"carriers>", grammar},
        {"Berta", grammar},
        {"unchanged:0", "unchanged:K must have K in 1..65535"},
        {"carriers>=120%", "a share N% must have N in 0..100"},
        {"deniers>5001", "a count must be in 0..5000"},
    };
    for (const auto& [bad, why] : cases) {
        std::vector<std::string> args = Args({"--stop-when", bad, "--csv", "-"});
        const TToolRun run = RunTool(args);
        EXPECT_EQ(run.ExitCode, 2) << bad;
        EXPECT_EQ(run.Err, std::string("zirpax-batch: --stop-when: '") + bad +
                               "' is not a condition: " + why + "\n");
        // The table was asked for on standard output, so this shows that not even its header was
        // written before the refusal.
        EXPECT_TRUE(run.Out.empty());
    }
    // Each option is valid alone; it is the pair that is refused, with the same exit code as a bad
    // condition.
    const TToolRun both = RunTool(Args({"--every", "5", "--final", "--csv", "-"}));
    EXPECT_EQ(both.ExitCode, 2);
    EXPECT_EQ(both.Err, "zirpax-batch: --final: keeps only the last step, so not with --every\n");
}
