#include "experiment/Runner.h"

#include "tables/Table.h"

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zirpax;
using namespace zirpax::experiment;

namespace {

// Keeps what an experiment hands on, and checks that it comes in pair order.
class TCollector final : public TRunConsumer
{
public:
    explicit TCollector(std::uint64_t first) : Expected(first) {}

    void Consume(const TRunResult& result) override
    {
        EXPECT_EQ(result.Pair, Expected++);
        Csv += result.Rows;
        ++Runs;
    }

    std::uint64_t Expected;
    std::string Csv;
    std::uint64_t Runs = 0;
};

// A plan of runs of 400 persons and 60 steps, with the experiment it plays, which the
// plan refers to and a test may change.
struct TSmallPlan
{
    TSmallPlan(std::uint64_t first, std::uint64_t count, unsigned threads)
    {
        Experiment.Sweep().Persons = {400};
        Experiment.Steps = 60;
        Experiment.Seed = 2024;
        Experiment.Runs = first + count;
        Plan.Begin = first;
        Plan.End = first + count;
        Plan.Threads = threads;
        Plan.FormatRows = [](std::string& rows, const TExperiment& e, const TConfiguration& c,
                             const TRunResult& result) {
            tables::AppendRows(rows, e.Seed, c, result.Run, result.Steps);
        };
    }
    TSmallPlan(const TSmallPlan&) = delete;

    TExperiment Experiment;
    TRunPlan Plan{Experiment};
};

std::string Table(const TRunPlan& plan)
{
    TCollector collector(plan.Begin);
    RunExperiment(plan, collector);
    EXPECT_EQ(collector.Runs, plan.End - plan.Begin);
    return collector.Csv;
}

} // namespace

TEST(RunExperiment, OutputIsTheSameForEveryThreadCount)
{
    const std::string one = Table(TSmallPlan(0, 23, 1).Plan);
    ASSERT_FALSE(one.empty());
    for (unsigned threads : {2u, 3u, 8u, 64u})
        EXPECT_EQ(Table(TSmallPlan(0, 23, threads).Plan), one) << threads << " threads";
}

TEST(RunExperiment, PartsConcatenatedEqualTheWhole)
{
    const std::string whole = Table(TSmallPlan(0, 20, 2).Plan);
    const std::string parts = Table(TSmallPlan(0, 7, 2).Plan) + Table(TSmallPlan(7, 1, 1).Plan) +
                              Table(TSmallPlan(8, 12, 3).Plan);
    EXPECT_EQ(parts, whole);
}

// Pairs run configuration by configuration, Berta's cell fastest; run r of a
// configuration is the same wherever it stands in the sweep.
TEST(RunExperiment, SweepPlaysEveryConfigurationInOrder)
{
    TSmallPlan sweepSmall(0, 3, 2);
    TRunPlan& sweep = sweepSmall.Plan;
    sweepSmall.Experiment.Sweep().Persons = {300, 200};
    sweepSmall.Experiment.Sweep().Bertas = {{59, 59}, {5, 5}};
    sweep.End = sweep.Experiment.Pairs();
    ASSERT_EQ(sweep.End, 12u);
    const std::string all = Table(sweep);
    std::string alone;
    for (int persons : {300, 200}) {
        for (TCellPosition berta : {TCellPosition{59, 59}, TCellPosition{5, 5}}) {
            TSmallPlan oneSmall(0, 3, 1);
            TRunPlan& one = oneSmall.Plan;
            oneSmall.Experiment.Sweep().Persons = {persons};
            oneSmall.Experiment.Sweep().Bertas = {berta};
            alone += Table(one);
        }
    }
    EXPECT_EQ(all, alone);
    EXPECT_EQ(all.rfind("0,2024,300,0,0,59,59,0,1,", 0), 0u);
}

TEST(RunExperiment, EachRunHasItsStepsAndRows)
{
    TSmallPlan planSmall(5, 3, 2);
    TRunPlan& plan = planSmall.Plan;
    TCollector collector(5);
    RunExperiment(plan, collector);
    EXPECT_EQ(collector.Runs, 3u);
    std::size_t rows = 0;
    for (char c : collector.Csv)
        rows += c == '\n';
    EXPECT_EQ(rows, 3u * 60u);
    EXPECT_EQ(collector.Csv.rfind("0,2024,400,0,0,59,59,5,1,", 0), 0u) << "run 5, step 1";
}

// A consumer that fails (a full disk) must stop the workers and surface the error,
// not hang and not be swallowed.
TEST(RunExperiment, ConsumerFailureStopsTheExperiment)
{
    class TFailing final : public TRunConsumer
    {
    public:
        void Consume(const TRunResult&) override
        {
            if (++Seen == 3)
                throw std::runtime_error("disk full");
        }
        int Seen = 0;
    };
    TFailing failing;
    TSmallPlan planSmall(0, 1000, 2);
    TRunPlan& plan = planSmall.Plan;
    EXPECT_THROW(RunExperiment(plan, failing), std::runtime_error);
    EXPECT_EQ(failing.Seen, 3);
}

TEST(RunExperiment, WithoutCsvOnlyCountsAreHandedOn)
{
    class TCheck final : public TRunConsumer
    {
    public:
        void Consume(const TRunResult& result) override
        {
            EXPECT_TRUE(result.Rows.empty());
            EXPECT_EQ(result.Steps.size(), 60u);
        }
    };
    TCheck check;
    TSmallPlan planSmall(0, 4, 2);
    TRunPlan& plan = planSmall.Plan;
    plan.FormatRows = {};
    RunExperiment(plan, check);
}

TEST(RunExperiment, ProgressReachesTheNumberOfRuns)
{
    TCollector collector(0);
    std::uint64_t last = 0;
    RunExperiment(TSmallPlan(0, 9, 2).Plan, collector, [&](std::uint64_t done) {
        EXPECT_GE(done, last);
        last = done;
    });
    EXPECT_EQ(last, 9u);
}

// A run that cannot start (a person count the model refuses) fails on a worker thread;
// the error must reach the caller instead of ending the program or hanging it.
TEST(RunExperiment, WorkerFailureReachesTheCaller)
{
    TCollector collector(0);
    TSmallPlan planSmall(0, 50, 2);
    TRunPlan& plan = planSmall.Plan;
    planSmall.Experiment.Sweep().Persons = {1};
    EXPECT_THROW(RunExperiment(plan, collector), std::out_of_range);
    EXPECT_EQ(collector.Runs, 0u);
}

// An interrupt stops the workers mid-run: a run of many long steps is given up within
// a step, and what was handed on before is counted.
TEST(RunExperiment, StopEndsTheWorkEarly)
{
    std::atomic<bool> stop{false};
    TSmallPlan planSmall(0, 1000, 2);
    TRunPlan& plan = planSmall.Plan;
    planSmall.Experiment.Steps = 65535;
    plan.Stop = &stop;
    class TStopAfterTwo final : public TRunConsumer
    {
    public:
        explicit TStopAfterTwo(std::atomic<bool>& s) : Stop(s) {}
        void Consume(const TRunResult&) override
        {
            if (++Runs == 2)
                Stop = true;
        }
        std::atomic<bool>& Stop;
        std::uint64_t Runs = 0;
    } consumer(stop);
    // Not one run more is handed on once it is asked to stop, however fast the workers
    // played the others.
    EXPECT_EQ(RunExperiment(plan, consumer), 2u);
    EXPECT_EQ(consumer.Runs, 2u);
}

// Long runs get fewer waiting slots, so threads times steps cannot grow memory: with
// more workers than slots the runs still come out in order and complete.
TEST(RunExperiment, LongRunsWithManyThreadsStillCompleteInOrder)
{
    TSmallPlan planSmall(0, 5, 8);
    TRunPlan& plan = planSmall.Plan;
    planSmall.Experiment.Sweep().Persons = {2};
    planSmall.Experiment.Steps = 65535;
    TCollector collector(0);
    EXPECT_EQ(RunExperiment(plan, collector), 5u);
    EXPECT_EQ(collector.Runs, 5u);
}
