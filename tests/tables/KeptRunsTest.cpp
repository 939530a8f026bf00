#include "tables/KeptRuns.h"

#include "experiment/ExperimentText.h"
#include "experiment/Statistics.h"
#include "tables/Table.h"
#include "tests/support/Gzip.h"
#include "tests/support/ScratchFolder.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>
#include <zlib.h>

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
        tables::AppendRows(result.Rows, 0, E.Seed, E.Configuration(0), pair, result.Steps);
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

// A run kept with its checksum whole is what the tool wrote, or made by hand: rows that
// merge would refuse (another run's, counts that do not add up, a number written
// otherwise, a row short of its cells) refuse the whole --resume, and the file stays.
TEST_F(KeptRuns, RowsMergeWouldRefuseAreRefused)
{
    const std::string other = "0,5,10,0,0,59,59,1,1,1,0,0,7,0\n";
    const std::string prefix = "0,5,10,0,0,59,59,2,";
    for (const std::string& row :
         {other, prefix + "1,1,0,0,6,0\n", prefix + "1,01,0,0,7,0\n", prefix + "1,1,0,0,7\n"}) {
        Keep({"", "", row + prefix + "2,3,0,0,5,0\n" + prefix + "3,5,1,0,2,1\n", ""});
        const std::string before = Bytes(Path);
        EXPECT_THROW(tables::TKeptRuns(Path, "--csv t.csv", EveryStep, true).Count(0, E.Pairs(), E),
                     tables::EResumeError)
            << row;
        EXPECT_EQ(Bytes(Path), before);
    }
}

namespace {

void Deflated(const std::string& path, const std::string& text)
{
    gzFile file = gzopen(path.c_str(), "wb");
    gzwrite(file, text.data(), static_cast<unsigned>(text.size()));
    gzclose(file);
}

} // namespace

// A run whose bytes changed after it was kept (a flipped bit, a row lost or doubled, an
// outcome forged without its checksum) ends the kept runs before it: it is played again.
TEST_F(KeptRuns, ADamagedRunEndsTheRunsThere)
{
    Keep({"", "", "", ""});
    const std::string whole = Inflated(Path);
    const std::string row = "0,5,10,0,0,59,59,2,2,4,0,0,4,0\n";
    const std::size_t at = whole.find(row);
    ASSERT_NE(at, std::string::npos) << whole;
    const std::size_t closing = whole.find("=2,", at);
    ASSERT_NE(closing, std::string::npos);
    struct TDamage
    {
        const char* Name;
        std::string Text;
    };
    std::string flipped = whole;
    flipped[at + 17] ^= 0x01; // 4 carriers become 5
    std::string outcome = whole;
    outcome[closing + 3] = outcome[closing + 3] == '1' ? '2' : '1';
    for (const TDamage& damage :
         std::vector<TDamage>{{"flipped", flipped},
                              {"deleted", std::string(whole).erase(at, row.size())},
                              {"doubled", std::string(whole).insert(at, row)},
                              {"forged outcome", outcome}}) {
        Deflated(Path, damage.Text);
        EXPECT_EQ(tables::TKeptRuns(Path, "--csv t.csv", EveryStep, true).Count(0, E.Pairs(), E),
                  2u)
            << damage.Name;
    }
}

// Kept runs of an older form are refused, naming it: the one before the checksums, the
// one whose runs were not gzip members of their own, and the one without points.
TEST_F(KeptRuns, AnOlderFormIsRefused)
{
    for (const auto& [line, form] : std::vector<std::pair<std::string, std::string>>{
             {"# zirpax-batch kept runs", "1"},
             {"# zirpax-batch kept runs, form 2", "2"},
             {"# zirpax-batch kept runs, form 3", "3"}}) {
        Keep({""});
        std::string text = Inflated(Path);
        text.replace(0, text.find('\n'), line);
        Deflated(Path, text);
        try {
            tables::TKeptRuns(Path, "--csv t.csv", EveryStep, true).KeptSeed();
            ADD_FAILURE() << "taken: " << line;
        } catch (const tables::EResumeError& error) {
            EXPECT_NE(
                std::string(error.what())
                    .find(" are kept in form " + form + ", this zirpax-batch reads form 4 only"),
                std::string::npos)
                << error.what();
        }
    }
}

// Runs packed on the workers' threads, each on its own, and appended in order make the
// very bytes that keeping them one by one makes, and are read back the same.
TEST_F(KeptRuns, RunsPackedOnOtherThreadsKeepTheSameBytes)
{
    Keep({"", "", ""});
    const std::string kept = Bytes(Path);
    std::filesystem::remove(Path);
    {
        tables::TKeptRuns packing(Path, "--csv t.csv", EveryStep, true);
        packing.Start(E.Seed, false, 0, E.Pairs(), {}, E);
        std::array<std::string, 3> members;
        std::vector<std::thread> workers;
        for (std::uint64_t pair = 0; pair < members.size(); ++pair)
            workers.emplace_back([&, pair] {
                packing.Pack(Run(pair), Run(pair).Rows, Run(pair).Outcome, members[pair]);
            });
        for (std::thread& worker : workers)
            worker.join();
        for (const std::string& member : members)
            packing.AddPacked(member);
        packing.Close();
    }
    EXPECT_EQ(Bytes(Path), kept);
    EXPECT_EQ(Replayed().size(), 3u);
}

// A FIFO, a link (to a device that never ends) or a folder at the kept name is refused
// from what lstat says; nothing waits on it.
TEST_F(KeptRuns, ANameThatIsNoRegularFileIsRefused)
{
    const std::vector<std::pair<std::string, std::function<void()>>> kinds{
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(Path.c_str(), 0600), 0); }},
        {"a symbolic link", [&] { std::filesystem::create_symlink("/dev/zero", Path); }},
        {"a folder", [&] { std::filesystem::create_directory(Path); }}};
    for (const auto& [kind, make] : kinds) {
        std::filesystem::remove_all(Path);
        make();
        tables::TKeptRuns kept(Path, "--csv t.csv", EveryStep, true);
        for (const std::function<void()>& look :
             {std::function<void()>([&] { kept.KeptSeed(); }),
              std::function<void()>([&] { kept.Count(0, E.Pairs(), E); }),
              std::function<void()>([&] { kept.Claim(); })}) {
            try {
                look();
                ADD_FAILURE() << kind << " taken";
            } catch (const tables::EResumeError& error) {
                EXPECT_NE(std::string(error.what()).find(" is " + kind + ", not a regular file"),
                          std::string::npos)
                    << error.what();
            }
        }
        EXPECT_FALSE(std::filesystem::exists(Path + ".new")) << kind;
    }
}

// Of two commands on one kept name the second is refused at once, and its fresh file
// does not outlive it; the lock goes with the first.
TEST_F(KeptRuns, OneCommandAtATime)
{
    Keep({"", ""});
    auto first = std::make_unique<tables::TKeptRuns>(Path, "--csv t.csv", EveryStep, true);
    first->Claim();
    EXPECT_THROW(tables::TKeptRuns(Path, "--csv t.csv", EveryStep, true).Claim(),
                 tables::EResumeError);
    first->Start(
        E.Seed, true, 0, E.Pairs(), [](const experiment::TRunResult&) {}, E);
    // Now that the fresh file is in the kept file's place, a newcomer finds it locked.
    {
        tables::TKeptRuns second(Path, "--csv t.csv", EveryStep, true);
        EXPECT_THROW(second.Claim(), tables::EResumeError);
    }
    EXPECT_FALSE(std::filesystem::exists(Path + ".new"));
    first->Close();
    first.reset();
    tables::TKeptRuns third(Path, "--csv t.csv", EveryStep, true);
    EXPECT_NO_THROW(third.Claim());
    EXPECT_EQ(third.Count(0, E.Pairs(), E), 2u);
}

// Two output names alike in their first 240 bytes keep their runs apart.
TEST(KeptRunsPath, OneForEachOutputName)
{
    const std::string start(240, 'a');
    const std::string one = tables::KeptRunsPath("d/" + start + "-one.csv");
    const std::string two = tables::KeptRunsPath("d/" + start + "-two.csv");
    EXPECT_NE(one, two);
    for (const std::string& path : {one, two}) {
        EXPECT_LE(path.size() - 2 + std::string_view(".new").size(), 255u) << path;
        EXPECT_TRUE(path.starts_with("d/." + start.substr(0, 200))) << path;
        EXPECT_TRUE(tables::IsKeptRunsName(path)) << path;
    }
    EXPECT_EQ(tables::KeptRunsPath("d/t.csv"), "d/.t.csv.zirpax-kept-runs");
}

// Runs kept by another version are refused, saying whether it is older or later and
// what to do.
TEST_F(KeptRuns, AnotherVersionIsRefusedSayingWhich)
{
    for (const auto& [version, which] : std::vector<std::pair<std::string, std::string>>{
             {"1.0.0", "an older version"},
             {"1.9.12", "an older version"},
             {"10.0.0", "a later version"},
             {"2.0", "not a version of zirpax-batch"}}) {
        Keep({""});
        std::string text = Inflated(Path);
        const std::size_t at = text.find("# version ");
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, text.find('\n', at) - at, "# version " + version);
        Deflated(Path, text);
        try {
            tables::TKeptRuns(Path, "--csv t.csv", EveryStep, true).KeptSeed();
            ADD_FAILURE() << "taken: " << version;
        } catch (const tables::EResumeError& error) {
            EXPECT_NE(std::string(error.what())
                          .find(" were played by zirpax-batch " + version + ", " + which),
                      std::string::npos)
                << error.what();
            EXPECT_NE(std::string(error.what()).find("run the command without --resume"),
                      std::string::npos)
                << error.what();
        }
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
