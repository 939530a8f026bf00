// What the manual says of the batch tool, computed from its words alone and compared
// with what the tool writes: the sensitivity indices' formulas and unchanged:K.
#include "Command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using TRow = std::map<std::string, std::string>;

// Splits at every comma and knows no quoting, so a cell must not contain a comma itself.
std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> cells;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, ','))
        cells.push_back(cell);
    // getline yields nothing after a final comma, so the empty last cell is added here: "a,b,"
    // gives "a", "b" and "". Without it the last column would be missing from the row.
    if (!line.empty() && line.back() == ',')
        cells.emplace_back();
    return cells;
}

// The rows of a CSV file the tool wrote, its comment lines left out.
std::vector<TRow> Rows(const std::string& text)
{
    std::vector<TRow> rows;
    std::stringstream in(text);
    std::string line;
    std::vector<std::string> header;
    while (std::getline(in, line)) {
        if (line.starts_with('#'))
            continue;
        // The first line that is no comment names the columns; the rows after it are keyed by
        // those names.
        if (header.empty()) {
            header = Split(line);
            continue;
        }
        const std::vector<std::string> cells = Split(line);
        TRow row;
        // A short row simply lacks its last columns, and reading one of them with at() then throws
        // instead of giving an empty value.
        for (std::size_t i = 0; i < header.size() && i < cells.size(); ++i)
            row[header[i]] = cells[i];
        rows.push_back(row);
    }
    return rows;
}

// Formats a number for comparison with the tool's cells as text: 0.5 becomes "0.5000", and a NaN
// becomes an empty cell.
std::string Decimals4(double value)
{
    if (std::isnan(value))
        return "";
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

double Mean(const std::vector<double>& values)
{
    double sum = 0;
    for (const double v : values)
        sum += v;
    return sum / static_cast<double>(values.size());
}

// Divides by one less than the number of values, so it needs at least two: 1 and 3 have mean 2 and
// variance 2 / 1 = 2. A single value gives 0 / 0, a NaN.
double SampleVariance(const std::vector<double>& values)
{
    const double mean = Mean(values);
    double sum = 0;
    for (const double v : values)
        sum += (v - mean) * (v - mean);
    return sum / static_cast<double>(values.size() - 1);
}

struct TIndices
{
    std::string First, Total;
};

// The manual's formulas: f(B) centred on the mean of f(A) and f(B), over V, their
// variance with divisor 2N; Jansen's total order.
std::vector<TIndices> ManualIndices(const std::vector<double>& f, std::size_t factors)
{
    // The points come in n groups of factors + 2: one of A, one of B, then one for each factor.
    // With 3 factors, 80 points make 16 groups, and group 2 has a at f[10], b at f[11] and ab(2,
    // 1) at f[13].
    const std::size_t n = f.size() / (factors + 2);
    const auto a = [&](std::size_t j) { return f[(factors + 2) * j]; };
    const auto b = [&](std::size_t j) { return f[(factors + 2) * j + 1]; };
    const auto ab = [&](std::size_t j, std::size_t i) { return f[(factors + 2) * j + 2 + i]; };
    double centre = 0;
    for (std::size_t j = 0; j < n; ++j)
        centre += a(j) + b(j);
    centre /= 2.0 * n;
    // V as the manual computes it: the centred values' mean square less their squared
    // mean, which is empty of all but rounding when the output is the same everywhere.
    double sum = 0, squares = 0;
    for (std::size_t j = 0; j < n; ++j) {
        sum += (a(j) - centre) + (b(j) - centre);
        squares += (a(j) - centre) * (a(j) - centre) + (b(j) - centre) * (b(j) - centre);
    }
    const double meanSquare = squares / (2.0 * n);
    const double v = meanSquare - (sum / (2.0 * n)) * (sum / (2.0 * n));
    // The limit is relative to the mean square, so it works for outputs of any scale. If all
    // values are equal, the variance is at most rounding and both indices stay empty instead of
    // being divided by it.
    const bool varies = v > 1e-12 * meanSquare;
    std::vector<TIndices> indices;
    for (std::size_t i = 0; i < factors; ++i) {
        double first = 0, total = 0;
        for (std::size_t j = 0; j < n; ++j) {
            // For one group and one factor with a = 1, b = 3 and ab = 3, the centre is 2 and V is
            // 1. The first sum is (3 - 2) * (3 - 1) = 2 and the total sum is (1 - 3)² = 4, so the
            // indices are 2 / 1 / 1 and 4 / 2 / 1, both "2.0000".
            first += (b(j) - centre) * (ab(j, i) - a(j));
            total += (a(j) - ab(j, i)) * (a(j) - ab(j, i));
        }
        indices.push_back({varies ? Decimals4(first / n / v) : "",
                           varies ? Decimals4(total / (2.0 * n) / v) : ""});
    }
    return indices;
}

// The mean of the variances within each point, over the variance of all runs pooled. Points {1, 3}
// and {5, 7} have variance 2 each; the pooled runs have 20 / 3, so the share is 2 / 6.667,
// "0.3000". Equal runs everywhere give an empty cell, as does a single run per point, through the
// NaN.
std::string ManualNoiseShare(const std::vector<std::vector<double>>& points)
{
    std::vector<double> all;
    double within = 0;
    for (const std::vector<double>& runs : points) {
        within += SampleVariance(runs);
        all.insert(all.end(), runs.begin(), runs.end());
    }
    const double total = SampleVariance(all);
    return total > 0 ? Decimals4(within / static_cast<double>(points.size()) / total) : "";
}

TEST(ManualFormulas, SensitivityIndicesFollowFromTheSummaryAndTheTable)
{
    TScratchFolder folder;
    // Also used below to replace empty outcome cells, so it must be the same number the tool is
    // given.
    const int steps = 150;
    const TCommandRun run = RunCommand({ZIRPAX_BATCH_PROGRAM,
                                        "--seed",
                                        "11",
                                        "--runs",
                                        "4",
                                        "--steps",
                                        std::to_string(steps),
                                        "--every",
                                        "50",
                                        "--design",
                                        "sobol:16",
                                        "--persons",
                                        "200:2000",
                                        "--anton",
                                        "0,0:59,59",
                                        "--berta",
                                        "0,0:59,59",
                                        "--threads",
                                        "2",
                                        "--csv",
                                        "table.csv",
                                        "--summary",
                                        "summary.csv",
                                        "--sensitivity",
                                        "indices.csv"},
                                       folder.Path);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::vector<std::string> factors{"persons", "anton", "berta"};

    // Each output's values, run by run, point by point, as the point column names them,
    // which keeps apart two points that share a configuration.
    std::map<std::string, std::vector<std::vector<double>>> values;
    // Files a run's value under its output and point. Point numbers start at 0 and serve as
    // indices, and the list grows as they appear; a gap would leave a point without runs.
    const auto add = [&](const std::string& output, const TRow& row, double value) {
        std::vector<std::vector<double>>& points = values[output];
        const std::size_t point = std::stoul(row.at("point"));
        if (points.size() <= point)
            points.resize(point + 1);
        points[point].push_back(value);
    };
    const std::vector<std::string> outcomes{"berta_step",        "carriers",       "deniers",
                                            "passive",           "untouched",      "last_step",
                                            "stopped",           "half_step",      "peak_deniers",
                                            "peak_deniers_step", "denial_majority"};
    for (const TRow& row : Rows(ReadTextFile(folder.File("summary.csv")))) {
        for (const std::string& outcome : outcomes) {
            const std::string& cell = row.at(outcome);
            // An empty cell counts as one step past the end of the run, here 151, so that every
            // run contributes a number to the mean.
            add(outcome, row, cell.empty() ? steps + 1 : std::stod(cell));
        }
    }
    for (const TRow& row : Rows(ReadTextFile(folder.File("table.csv")))) {
        // Anton and Berta are among the persons but not among the ordinary ones: 200 persons make
        // 198. The design starts at 200, so the division below is never by zero.
        const double ordinary = std::stod(row.at("persons")) - 2;
        const std::string step = row.at("step");
        // The step is part of the key, as in "carriers_share,50"; the lookup in the indices file
        // below builds the same key.
        add("carriers_share," + step, row, std::stod(row.at("carriers")) / ordinary);
        add("deniers_share," + step, row, std::stod(row.at("deniers")) / ordinary);
    }

    // Counts the rows checked, so that an indices file with missing rows cannot pass: (11 + 6)
    // outputs times 3 factors make 51.
    std::size_t compared = 0;
    for (const TRow& row : Rows(ReadTextFile(folder.File("indices.csv")))) {
        const std::string output =
            row.at("step").empty() ? row.at("output") : row.at("output") + "," + row.at("step");
        ASSERT_TRUE(values.contains(output)) << output;
        const std::vector<std::vector<double>>& points = values.at(output);
        // 16 groups of 3 + 2 points: 80. ManualIndices relies on this layout to pick its values.
        ASSERT_EQ(points.size(), 16u * (factors.size() + 2)) << output;
        std::vector<double> means;
        // The indices are computed from each point's mean over its runs, while the noise share
        // needs the single runs.
        for (const std::vector<double>& runs : points)
            means.push_back(Mean(runs));
        const std::vector<TIndices> manual = ManualIndices(means, factors.size());
        const std::size_t f =
            std::find(factors.begin(), factors.end(), row.at("factor")) - factors.begin();
        // An unknown factor gives the index 3, one past the end, so the test must stop here before
        // manual[f] is read.
        ASSERT_LT(f, factors.size()) << row.at("factor");
        const std::string where = output + " " + row.at("factor");
        // The cells are compared as text, so the four decimals must agree exactly and an empty
        // cell must be empty in both.
        EXPECT_EQ(row.at("first"), manual[f].First) << where;
        EXPECT_EQ(row.at("total"), manual[f].Total) << where;
        EXPECT_EQ(row.at("noise_share"), ManualNoiseShare(points)) << where;
        ++compared;
    }
    // Every output (11 outcomes, two shares at steps 50, 100 and 150) and factor.
    EXPECT_EQ(compared, (11u + 2u * 3u) * factors.size());
}

// The expected values are text because they are compared with CSV cells as they stand.
struct TUnchangedCase
{
    const char* Name;
    int K;
    const char* LastStep;
    const char* Stopped;
};

void PrintTo(const TUnchangedCase& c, std::ostream* os)
{
    *os << c.Name;
}

class UnchangedTest : public testing::TestWithParam<TUnchangedCase>
{
};

// With two persons there is no ordinary person, so the counts never change, and the
// condition ends the run at the first step the manual says it can hold: K + 1.
TEST_P(UnchangedTest, HoldsFirstAtTheStepAfterK)
{
    // The summary "-" sends the table to standard output, from where it is read below.
    const TCommandRun run = RunCommand(
        {ZIRPAX_BATCH_PROGRAM, "--seed", "1", "--persons", "2", "--steps", "20", "--runs", "1",
         "--stop-when", "unchanged:" + std::to_string(GetParam().K), "--summary", "-"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::vector<TRow> rows = Rows(run.Out);
    // Must stop the test, since front() of an empty vector is undefined.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().at("last_step"), GetParam().LastStep);
    EXPECT_EQ(rows.front().at("stopped"), GetParam().Stopped);
}

// With 20 steps, K = 19 holds at step 20, the very last, and still counts as stopped. K = 20 would
// need step 21, so the run ends at its limit with stopped 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnchangedTest,
    testing::Values(TUnchangedCase{"One", 1, "2", "1"}, TUnchangedCase{"Five", 5, "6", "1"},
                    TUnchangedCase{"HoldsAtTheLastStep", 19, "20", "1"},
                    TUnchangedCase{"WouldHoldAfterTheLastStep", 20, "20", "0"}),
    [](const testing::TestParamInfo<TUnchangedCase>& p) { return std::string(p.param.Name); });

} // namespace
