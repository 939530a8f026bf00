#include "tables/KeptRuns.h"

#include "experiment/ExperimentText.h"
#include "experiment/Statistics.h"
#include "tables/Table.h"
#include "tests/support/ScratchFolder.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zirpax;

namespace {

const std::optional<experiment::TCadence> EveryStep = experiment::TCadence{};

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs of 10 persons over 3 steps, each kept as its table's rows and its outcome.
class KeptRuns : public testing::Test
{
protected:
    const experiment::TExperiment E =
        experiment::ReadExperimentLine("--seed 5 --persons 10 --runs 4 --steps 3").Experiment;
    const TScratchFolder Folder;
    const std::string Path = Folder.File(".t.csv.zirpax-kept-runs");

    experiment::TRunResult Run(std::uint64_t pair) const
    {
        experiment::TRunResult result;
        result.Pair = result.Run = pair;
        const auto c = static_cast<std::uint32_t>(pair);
        result.Steps = {{{1, 0, 0, 7}, false}, {{2 + c, 0, 0, 6 - c}, false}, {{5, 1, 0, 2}, true}};
        tables::AppendRows(result.Rows, E.Seed, E.Configuration(0), pair, result.Steps);
        result.Outcome = experiment::OutcomeOf(result.Steps);
        return result;
    }

    // Keeps runs 0.. with `rows` in place of a run's own where given.
    void Keep(const std::vector<std::string>& rows)
    {
        tables::TKeptRuns kept(Path, "--csv t.csv", EveryStep, true);
        kept.Start(E.Seed, false, 0, E.Pairs(), {}, E);
        for (std::uint64_t pair = 0; pair < rows.size(); ++pair)
            kept.Add(Run(pair), rows[pair].empty() ? Run(pair).Rows : rows[pair],
                     Run(pair).Outcome);
        kept.Close();
    }

    std::vector<experiment::TRunResult> Replayed()
    {
        std::vector<experiment::TRunResult> replayed;
        tables::TKeptRuns kept(Path, "--csv t.csv", EveryStep, true);
        kept.Start(
            E.Seed, true, 0, E.Pairs(),
            [&](const experiment::TRunResult& result) { replayed.push_back(result); }, E);
        return replayed;
    }
};

} // namespace

// The runs kept come back as they were kept, and the file with them, under its seed.
TEST_F(KeptRuns, RunsComeBackAsKept)
{
    Keep({"", "", ""});
    tables::TKeptRuns kept(Path, "--csv t.csv", EveryStep, true);
    EXPECT_EQ(kept.KeptSeed(), E.Seed);
    EXPECT_EQ(kept.Count(0, E.Pairs(), E), 3u);
    EXPECT_EQ(kept.Count(0, 2, E), 2u);
    const std::vector<experiment::TRunResult> replayed = Replayed();
    ASSERT_EQ(replayed.size(), 3u);
    for (std::uint64_t pair = 0; pair < 3; ++pair) {
        const experiment::TRunResult run = Run(pair);
        EXPECT_EQ(replayed[pair].Pair, pair);
        EXPECT_EQ(replayed[pair].Rows, run.Rows);
        EXPECT_EQ(replayed[pair].Steps, run.Steps);
        EXPECT_EQ(replayed[pair].Outcome, run.Outcome);
    }
    // Replaying rewrote the file with the same runs.
    EXPECT_EQ(tables::TKeptRuns(Path, "--csv t.csv", EveryStep, true).Count(0, E.Pairs(), E), 3u);
}

// A file cut off anywhere by a kill gives back the runs whose closing line is whole, the
// same ones as the whole file begins with; nothing of it is refused.
TEST_F(KeptRuns, ACutFileGivesItsWholeRunsOnly)
{
    Keep({"", "", "", ""});
    const std::string whole = Bytes(Path);
    std::uint64_t before = 0;
    for (std::size_t size = 0; size <= whole.size(); ++size) {
        std::ofstream(Path, std::ios::binary | std::ios::trunc) << whole.substr(0, size);
        const std::uint64_t count =
            tables::TKeptRuns(Path, "--csv t.csv", EveryStep, true).Count(0, E.Pairs(), E);
        EXPECT_GE(count, before) << size;
        before = count;
    }
    EXPECT_EQ(before, 4u);
}

// A kept run is read back only as strictly as merge reads a table: a row of another
// run, counts that do not add up or a number written otherwise end the runs there.
TEST_F(KeptRuns, RowsThatAreNotTheRunsEndTheRunsThere)
{
    const std::string other = "5,10,0,0,59,59,1,1,1,0,0,7,0\n";
    const std::string prefix = "5,10,0,0,59,59,2,";
    for (const std::string& row :
         {other, prefix + "1,1,0,0,6,0\n", prefix + "1,01,0,0,7,0\n", prefix + "1,1,0,0,7\n"}) {
        Keep({"", "", row + prefix + "2,3,0,0,5,0\n" + prefix + "3,5,1,0,2,1\n", ""});
        EXPECT_EQ(tables::TKeptRuns(Path, "--csv t.csv", EveryStep, true).Count(0, E.Pairs(), E), 2u)
            << row;
    }
}

// Another command's or version's runs are never taken for this one's.
TEST_F(KeptRuns, AnotherCommandsRunsAreRefused)
{
    Keep({""});
    EXPECT_THROW(tables::TKeptRuns(Path, "--csv u.csv", EveryStep, true).KeptSeed(),
                 tables::EResumeError);
    EXPECT_FALSE(tables::TKeptRuns(Folder.File("none"), "--csv t.csv", EveryStep, true).KeptSeed());
}
