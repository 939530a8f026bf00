/*
 * Runs the script named by ZIRPAX_SLURM_SCRIPT as a child process and checks what it would hand to
 * Slurm. The fixture puts small shell stubs for sbatch, scontrol and scancel first on the child's
 * PATH, and each appends its command line to one log. A test submits an experiment, then reads the
 * exit code, the error text, the log and the folder "out" that the script was told to use.
 * Refusals must leave both the log and that folder absent, while accepted experiments must reach
 * the logged sbatch line.
 */
#include "Command.h"
#include "tests/support/ScratchFolder.h"

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// An experiment option that plays nothing, or that the jobs set themselves, must be
// refused before anything is created or submitted, in every spelling zirpax-batch
// takes, and with the reason.
struct TRefusedOption
{
    const char* Name;
    // One element per word of the command line: {"--threads", "2"} is two arguments,
    // {"--threads=2"} a single one.
    std::vector<std::string> Arguments;
    // Looked for right after the "zirpax-slurm: " prefix; the message may go on after it.
    const char* Reason;
};

void PrintTo(const TRefusedOption& option, std::ostream* out)
{
    *out << option.Name;
}

const TRefusedOption RefusedOptions[] = {
    {"Version", {"--version"}, "--version prints text and plays nothing"},
    {"Help", {"--help"}, "--help prints text and plays nothing"},
    {"ShortHelp", {"-h"}, "-h prints text and plays nothing"},
    {"DryRun", {"--dry-run"}, "--dry-run plays nothing"},
    {"DryRunGivenAValue", {"--dry-run=1"}, "--dry-run plays nothing"},
    {"Resume", {"--resume"}, "--resume is not for the jobs"},
    {"ResumeGivenAValue", {"--resume=true"}, "--resume is not for the jobs"},
    {"Threads", {"--threads", "2"}, "--threads is not an experiment option here"},
    {"ThreadsJoined", {"--threads=2"}, "--threads is not an experiment option here"},
    {"Csv", {"--csv=t.csv"}, "--csv is not an experiment option here"},
    {"MovieRun", {"--movie-run", "1"}, "--movie-run is not an experiment option here"},
    {"Unknown", {"--bogus"}, "--bogus is not an option of zirpax-batch's experiments"},
    {"Command", {"merge"}, "'merge' is not an option"},
    {"EndOfOptions", {"--"}, "-- is not an option of zirpax-batch's experiments"},
};

// Stand-ins for Slurm's commands: each call is logged; sbatch answers with a job id.
class SlurmScript : public testing::Test
{
protected:
    void SetUp() override
    {
        // The log lies beside the stub, found through $0, so it does not depend on the folder the
        // script calls from. $* joins the arguments with single spaces, which is why the tests
        // search for plain joined text. The 17 goes to standard output as the job id.
        Write("sbatch", "echo \"sbatch $*\" >> \"$(dirname \"$0\")/calls\"; echo 17\n");
        Write("scontrol", "echo \"scontrol $*\" >> \"$(dirname \"$0\")/calls\"\n");
        Write("scancel", "echo \"scancel $*\" >> \"$(dirname \"$0\")/calls\"\n");
    }

    TCommandRun Submit(const std::vector<std::string>& experiment)
    {
        // The output folder comes first, then the experiment's options in their given order.
        std::vector<std::string> argv{ZIRPAX_SLURM_SCRIPT, Work.File("out")};
        argv.insert(argv.end(), experiment.begin(), experiment.end());
        // The stubs' folder must lead PATH to hide a real Slurm; the system folders stay because
        // the stubs themselves need dirname.
        return RunCommand(
            argv, Work.Path,
            {"ZIRPAX_BATCH=" ZIRPAX_BATCH_PROGRAM, "PATH=" + Stubs.Path + ":/usr/bin:/bin"});
    }

    std::string Calls() const
    {
        // The log appears with the first stub call, so an empty result means that no Slurm command
        // was run.
        return std::filesystem::exists(Stubs.File("calls")) ? ReadTextFile(Stubs.File("calls"))
                                                            : std::string();
    }

    TScratchFolder Work;
    TScratchFolder Stubs;

private:
    void Write(const std::string& name, const std::string& body)
    {
        // The temporary stream closes at the end of this statement. The file must be closed before
        // it is run, since Linux refuses to execute a file still open for writing, and it needs
        // the execute permission set next.
        std::ofstream(Stubs.File(name)) << "#!/bin/sh\n" << body;
        std::filesystem::permissions(Stubs.File(name), std::filesystem::perms::owner_all);
    }
};

class SlurmScriptRefuses : public SlurmScript, public testing::WithParamInterface<TRefusedOption>
{
};

TEST_P(SlurmScriptRefuses, AnOptionThatPlaysNoExperimentSubmittingNothing)
{
    // The seed is given because a missing one is refused with a message of its own, which would
    // hide the option's reason.
    std::vector<std::string> experiment{"--seed", "1", "--runs", "10"};
    experiment.insert(experiment.end(), GetParam().Arguments.begin(), GetParam().Arguments.end());
    const TCommandRun run = Submit(experiment);
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_NE(run.Err.find(std::string("zirpax-slurm: ") + GetParam().Reason), std::string::npos)
        << run.Err;
    EXPECT_EQ(Calls(), "");
    EXPECT_FALSE(std::filesystem::exists(Work.File("out")));
}

INSTANTIATE_TEST_SUITE_P(Options, SlurmScriptRefuses, testing::ValuesIn(RefusedOptions),
                         [](const testing::TestParamInfo<TRefusedOption>& option) {
                             // GoogleTest builds the test's name from this, so each Name must be
                             // unique and made of letters, digits or underscores.
                             return std::string(option.param.Name);
                         });

TEST_F(SlurmScript, PassesTheExperimentsOptionsInEverySpellingToTheJobs)
{
    // Joined and separate spellings are mixed on purpose: the logged line must repeat them
    // unchanged and in the same order.
    const TCommandRun run = Submit({"--seed=1", "--runs", "10", "--steps=20", "--final",
                                    "--persons", "200:400:200", "--stop-when", "berta"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::string calls = Calls();
    EXPECT_NE(calls.find("zirpax-shard.sbatch --seed=1 --runs 10 --steps=20 --final --persons "
                         "200:400:200 --stop-when berta"),
              std::string::npos)
        << calls;
    // 17 is the id the sbatch stub printed, so this also shows that the script read it from there.
    EXPECT_NE(calls.find("scontrol release 17"), std::string::npos) << calls;
}

// An experiment given as files is written once into the folder, its points copied there,
// and every job reads those copies: the originals may change or go once submitted.
TEST_F(SlurmScript, GivesTheJobsTheExperimentFileAndACopyOfItsPoints)
{
    const std::string points = "persons,anton_x,anton_y,berta_x,berta_y\n40,1,1,9,9\n";
    std::ofstream(Work.File("p.csv")) << points;
    std::ofstream(Work.File("e.toml")) << "seed = 3\nruns = 2\nsteps = 40\npoints = \"p.csv\"\n";
    const TCommandRun run = Submit({"--config", "e.toml", "--steps=20"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::string calls = Calls();
    // The newline ends the logged call: no --steps may follow, as the written file already
    // contains it.
    EXPECT_NE(calls.find("zirpax-shard.sbatch --config experiment.toml\n"), std::string::npos)
        << calls;
    const std::string written = ReadTextFile(Work.File("out/experiment.toml"));
    // The leading newline ties the match to the start of a line, so a longer key ending in "steps"
    // cannot satisfy it.
    EXPECT_NE(written.find("\nsteps = 20\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\npoints = \"points.csv\"\n"), std::string::npos) << written;
    EXPECT_EQ(ReadTextFile(Work.File("out/points.csv")), points);
}

TEST_F(SlurmScript, RefusesAnExperimentFileWithoutASeedSubmittingNothing)
{
    std::ofstream(Work.File("e.toml")) << "runs = 2\n";
    const TCommandRun run = Submit({"--config", "e.toml"});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_NE(run.Err.find("zirpax-slurm: give the experiment a --seed"), std::string::npos)
        << run.Err;
    EXPECT_EQ(Calls(), "");
    EXPECT_FALSE(std::filesystem::exists(Work.File("out")));
}

} // namespace
