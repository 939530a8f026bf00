#include "experiment/ExperimentText.h"
#include "experiment/Sensitivity.h"
#include "sensitivity/NoiseShare.h"
#include "sensitivity/SobolIndices.h"
#include "tables/Sensitivity.h"

#include <atomic>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zirpax;

namespace {

std::string Fixed(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

} // namespace

// The table's row for an outcome is the library's indices and noise share of that
// outcome's per-point means and values; a run that never reached Berta counts as
// steps + 1; the shares are measured at the cadence's steps and the last, a run that
// stopped keeping its last counts; and fed the kept steps alone (merge of a thinned
// table), in another order, it gives the same text as fed every step; a design with a
// run missing has no indices.
TEST(Sensitivity, RowsAreTheLibrarysIndicesOfTheRunsOutputs)
{
    experiment::TExperimentText text;
    for (const auto& [option, value] :
         std::vector<std::pair<const char*, const char*>>{{"--design", "sobol:4"},
                                                          {"--persons", "20:600"},
                                                          {"--anton", "0,0:59,59"},
                                                          {"--steps", "5"},
                                                          {"--every", "2"},
                                                          {"--runs", "3"},
                                                          {"--seed", "8"}})
        experiment::ReadExperimentOption(text, option, value);
    experiment::CheckExperiment(text);
    experiment::FinishExperiment(text, 8);
    const experiment::TExperiment& e = text.Experiment;
    experiment::TSensitivity all(e);
    experiment::TSensitivity kept(e);
    EXPECT_EQ(all.MeasuredSteps(), (std::vector<int>{2, 4, 5}));

    const std::uint64_t points = e.Configurations();
    std::vector<double> bertaValues;
    std::vector<double> bertaMeans;
    std::vector<double> carriersAt5;
    struct TThinRun
    {
        std::uint64_t Point, Run;
        experiment::TRunOutcome Outcome;
        std::vector<experiment::TStepCounts> Steps;
    };
    std::vector<TThinRun> thinRuns;
    for (std::uint64_t p = 0; p < points; ++p) {
        double sum = 0;
        const int ordinary = OrdinaryCount(e.Configuration(p).Start.PersonCount);
        for (std::uint64_t r = 0; r < e.Runs; ++r) {
            // Runs of odd points stop after step 3; every third run never reaches Berta.
            const std::uint32_t last = p % 2 ? 3 : 5;
            std::vector<experiment::TStepCounts> steps(last);
            for (std::uint32_t s = 0; s < last; ++s)
                steps[s].Carriers = static_cast<std::uint32_t>((p * 7 + r * 3 + s) % 11);
            experiment::TRunOutcome outcome;
            outcome.LastStep = last;
            outcome.Final = steps.back();
            if (r % 3 != 2)
                outcome.BertaStep = static_cast<std::uint32_t>(1 + (p + r) % last);
            all.Add(p, r, outcome, steps);
            // The table keeps steps 2 and 4 and the last.
            std::vector<experiment::TStepCounts> thin{steps[1]};
            if (last >= 4)
                thin.push_back(steps[3]);
            if (last != 4)
                thin.push_back(steps.back());
            thinRuns.push_back({p, r, outcome, thin});
            const double berta = outcome.BertaStep ? *outcome.BertaStep : 6.0;
            bertaValues.push_back(berta);
            sum += berta;
            carriersAt5.push_back(double(steps.back().Carriers) / ordinary);
        }
        bertaMeans.push_back(sum / static_cast<double>(e.Runs));
    }
    const std::string rows = tables::SensitivityTable(all.Indices());
    for (auto run = thinRuns.rbegin(); run != thinRuns.rend(); ++run)
        kept.Add(run->Point, run->Run, run->Outcome, run->Steps);
    EXPECT_EQ(tables::SensitivityTable(kept.Indices()), rows);
    // The outputs shared out among threads, more of them than outputs too.
    for (const unsigned threads : {2u, 3u, 64u})
        EXPECT_EQ(tables::SensitivityTable(all.Indices(nullptr, threads)), rows) << threads;
    experiment::TSensitivity partial(e);
    for (std::size_t i = 1; i < thinRuns.size(); ++i)
        partial.Add(thinRuns[i].Point, thinRuns[i].Run, thinRuns[i].Outcome, thinRuns[i].Steps);
    EXPECT_THROW(partial.Indices(), std::logic_error);

    const std::vector<sensitivity::TFactorIndices> indices = sensitivity::SobolIndices(
        sensitivity::TSaltelliOutputs(bertaMeans, 2), {1000, e.Seed, 0.95});
    const sensitivity::TFactorIndices& a = indices[1];
    // Appended one by one: GCC 12 warns wrongly about chains of + on strings.
    std::string expected = "\nberta_step,,anton";
    for (const double value : {a.First.Value, a.First.Interval.Low, a.First.Interval.High,
                               a.Total.Value, a.Total.Interval.Low, a.Total.Interval.High,
                               sensitivity::NoiseShare(bertaValues, e.Runs)})
        expected.append(",").append(Fixed(value));
    expected.append("\n");
    EXPECT_NE(rows.find(expected), std::string::npos) << expected << rows;
    std::istringstream lines(rows);
    std::string line;
    std::string share5;
    while (std::getline(lines, line))
        if (line.rfind("carriers_share,5,persons,", 0) == 0)
            share5 = line;
    std::string noise = ",";
    noise.append(Fixed(sensitivity::NoiseShare(carriersAt5, e.Runs)));
    EXPECT_TRUE(share5.ends_with(noise)) << share5;
}

// The bootstrap of a large design takes minutes; an interrupt must not wait for it.
TEST(Sensitivity, IndicesLeaveOffOnceStopIsSet)
{
    experiment::TExperimentText text;
    for (const auto& [option, value] : std::vector<std::pair<const char*, const char*>>{
             {"--design", "sobol:4"}, {"--persons", "20:600"}, {"--steps", "3"}, {"--runs", "1"}})
        experiment::ReadExperimentOption(text, option, value);
    experiment::CheckExperiment(text);
    experiment::FinishExperiment(text, 0);
    experiment::TSensitivity indices(text.Experiment);
    for (std::uint64_t p = 0; p < text.Experiment.Configurations(); ++p) {
        std::vector<experiment::TStepCounts> steps(3);
        steps.back().Carriers = static_cast<std::uint32_t>(p % 5);
        experiment::TRunOutcome outcome;
        outcome.LastStep = 3;
        outcome.Final = steps.back();
        indices.Add(p, 0, outcome, steps);
    }
    std::atomic<bool> stop{false};
    EXPECT_FALSE(indices.Indices(&stop).empty());
    stop = true;
    EXPECT_TRUE(indices.Indices(&stop).empty());
}
