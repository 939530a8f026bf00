#include "sensitivity/Design.h"

#include "experiment/ExperimentText.h"
#include "sensitivity/IntegerRange.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace zirpax;
using namespace zirpax::experiment;

namespace {

using TOptions = std::vector<std::pair<const char*, const char*>>;

TExperimentText Read(const TOptions& options)
{
    TExperimentText text;
    for (const auto& [option, value] : options)
        ReadExperimentOption(text, option, value);
    return text;
}

std::string CheckFault(const TOptions& options)
{
    const TExperimentText text = Read(options);
    try {
        CheckExperiment(text);
    } catch (const EExperimentFault& e) {
        return e.what();
    }
    return "";
}

std::vector<int> Starts(const TExperiment& e)
{
    std::vector<int> values;
    for (std::uint64_t c = 0; c < e.Configurations(); ++c) {
        const TStartValues s = e.Configuration(c).Start;
        values.insert(values.end(), {s.PersonCount, s.AntonX, s.AntonY, s.BertaX, s.BertaY});
    }
    return values;
}

} // namespace

// A range is a design's; a design takes one value or one range per input and needs at
// least one range.
TEST(DesignOptions, RangesAndListsWhereTheyMeanSomething)
{
    // clang-format off
    const std::vector<std::pair<TOptions, std::string>> cases{
        {{{"--persons", "200:5000"}}, "--persons: a range FROM:TO without STEP is for a design; give --design lhs:N or sobol:N, or list the values as FROM:TO:STEP"},
        {{{"--anton", "0,0:5,5"}}, "--anton: a rectangle X1,Y1:X2,Y2 of cells is for a design; give --design lhs:N or sobol:N, or list the values"},
        {{{"--persons", "300:300"}, {"--anton", "3,3:3,3"}}, ""}, // ranges of one value are values
        {{{"--design", "lhs:4"}, {"--persons", "200:300"}}, ""},
        {{{"--design", "sobol:4"}, {"--berta", "0,0:0,9"}}, ""},
        {{{"--design", "lhs:4"}}, "--design: needs a range in --persons FROM:TO, --anton X1,Y1:X2,Y2 or --berta X1,Y1:X2,Y2; all three are fixed"},
        {{{"--design", "lhs:4"}, {"--persons", "300:300"}}, "--design: needs a range in --persons FROM:TO, --anton X1,Y1:X2,Y2 or --berta X1,Y1:X2,Y2; all three are fixed"},
        {{{"--design", "lhs:4"}, {"--persons", "100:300:100"}}, "--persons: a design takes one value or one range, given once"},
        {{{"--design", "lhs:4"}, {"--persons", "100:200"}, {"--persons", "300"}}, "--persons: a design takes one value or one range, given once"},
        {{{"--design", "lhs:4"}, {"--persons", "100:200"}, {"--anton", "1,1"}, {"--anton", "2,2"}}, "--anton: a design takes one value or one range, given once"},
    };
    // clang-format on
    for (const auto& [options, fault] : cases)
        EXPECT_EQ(CheckFault(options), fault)
            << options.front().first << " " << options.front().second;
}

// Point c of the design is the library's point c, each coordinate onto its range with
// UnitToInteger; the fixed input keeps its value. The points belong to the seed they
// were made for: another seed gives another design, and asking a design for its
// configurations under a seed it was not made for is refused, not quietly answered.
TEST(DesignConfigurations, AreTheLibrarysPointsOnTheRanges)
{
    for (const char* design : {"sobol:5", "lhs:9"}) {
        TExperimentText text = Read({{"--persons", "200:5000"},
                                     {"--anton", "10,20:59,25"},
                                     {"--berta", "7,8"},
                                     {"--design", design},
                                     {"--seed", "12345"}});
        CheckExperiment(text);
        FinishExperiment(text, 12345);
        TExperiment e = text.Experiment;
        const sensitivity::TFactorLayout layout({{"persons", 1}, {"anton", 2}});
        const sensitivity::TDesignPoints points =
            sensitivity::DesignPoints(ReadDesign(design), layout, 12345);
        ASSERT_EQ(e.Configurations(), points.Count());
        EXPECT_EQ(e.Configurations(), std::string(design) == "sobol:5" ? 20u : 9u);
        std::vector<int> expected;
        for (std::size_t i = 0; i < points.Count(); ++i)
            expected.insert(expected.end(),
                            {sensitivity::UnitToInteger(points[i][0], 200, 5000),
                             sensitivity::UnitToInteger(points[i][1], 10, 59),
                             sensitivity::UnitToInteger(points[i][2], 20, 25), 7, 8});
        EXPECT_EQ(Starts(e), expected);
        EXPECT_EQ(e.Axis(), TAxis::Design);
        e.Seed = 12346;
        EXPECT_THROW(e.Configuration(0), std::logic_error);
        FinishExperiment(text, 12346);
        EXPECT_NE(Starts(text.Experiment), expected);
    }
}

// The replay line names the design and its ranges and reads back to the same
// configurations, as merge needs.
TEST(DesignConfigurations, TheLineReadsBackToTheSameDesign)
{
    TExperimentText text = Read({{"--design", "sobol:3"},
                                 {"--persons", "200:400"},
                                 {"--berta", "0,0:59,59"},
                                 {"--runs", "2"},
                                 {"--seed", "4"}});
    CheckExperiment(text);
    FinishExperiment(text, 4);
    const TExperiment e = text.Experiment;
    const std::string line = WriteExperimentLine(e, TShard{0, 2});
    EXPECT_EQ(line, "--seed 4 --steps 1000 --runs 2 --design sobol:3 --persons 200:400 --anton "
                    "0,0 --berta 0,0:59,59 --shard 0/2");
    const TExperimentText again = ReadExperimentLine(line);
    EXPECT_EQ(again.Experiment, e);
    EXPECT_EQ(Starts(again.Experiment), Starts(e));
    EXPECT_EQ(again.Experiment.Configurations(), 12u);
}
