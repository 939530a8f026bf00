/*
 * Fixes the grammar of an experiment's options and of the line that plays it again.
 * ReadExperimentOption adds one option at a time to a TExperimentText and refuses a bad value;
 * CheckExperiment finds faults that show only when values are seen together; FinishExperiment then
 * fills in the experiment under a seed. WriteExperimentLine and ReadExperimentLine turn it into
 * text and back, and the tests ask for an equal experiment after that round trip. Messages are
 * compared in full, so a change of wording must be made here too. The order of configurations and
 * the split into shards are checked as well.
 */
#include "experiment/ExperimentText.h"

#include "tests/support/TestName.h"

#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

using namespace zirpax;
using namespace zirpax::experiment;

namespace {

// One value of one option and what the grammar makes of it: the fault's message, as the
// tool shows it after its name, or "" when it is taken.
struct TValue
{
    // Written with its two leading dashes, which CaseName cuts off unseen.
    const char* Option;
    const char* Text;
    // Without the option's name, which Read and the test put in front.
    const char* Fault;
};

// Catches the fault of a single value only. An exception of an unrelated type passes through and
// fails the test.
std::string Read(TExperimentText& text, const TValue& v)
{
    try {
        ReadExperimentOption(text, v.Option, v.Text);
    } catch (const EValueFault& e) {
        return std::string(v.Option) + ": " + e.what();
    }
    return "";
}

// The experiment's fault that `f` ends with, or "" when it passes.
template <class F> std::string Fault(F f)
{
    // Returns the message alone: these faults already begin with the option's name where they have
    // one, so nothing is put in front as Read does.
    try {
        f();
    } catch (const EExperimentFault& e) {
        return e.what();
    }
    return "";
}

class Grammar : public testing::TestWithParam<TValue>
{
};

// gtest finds this through the argument's namespace and shows the option and value of a failing
// case instead of its bytes.
void PrintTo(const TValue& v, std::ostream* out)
{
    *out << v.Option << " '" << v.Text << "'";
}

// "--stop-when", "carriers>5": StopWhen_carriersGreater5.
std::string CaseName(const testing::TestParamInfo<TValue>& info)
{
    // Each dash is dropped and raises the next letter, and the first letter starts raised:
    // "stop-when" becomes "StopWhen". The value follows after an underscore, made fit for a test
    // name by TestNameOf. Two cases of one option must give different names, or gtest refuses the
    // suite.
    std::string option;
    bool upper = true;
    for (const char c : std::string_view(info.param.Option).substr(2)) {
        if (c == '-') {
            upper = true;
            continue;
        }
        // toupper is undefined for a negative char, hence the step through unsigned char.
        option += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return option + "_" + TestNameOf(info.param.Text);
}

} // namespace

// Every value the command line and a table's first line may hold; each is parsed once,
// and every number is decimal whatever its leading zeros, never wrapped.
TEST_P(Grammar, ReadsOrRefusesTheValue)
{
    // A fresh text for each case, so a value is judged alone. That is why "--persons 200:5000"
    // passes here although it needs a design: CheckExperiment, which would refuse it, is not
    // called. The huge STEPs guard against wrapping: 18446744073709551612 is 2^64 - 4, so 10 plus
    // it would come out as 6 in 64 bits and seem to lie below TO.
    TExperimentText text;
    const TValue& v = GetParam();
    // An empty Fault has the terminating zero as its first character, so this asks whether a
    // refusal is expected.
    EXPECT_EQ(Read(text, v), v.Fault[0] ? std::string(v.Option) + ": " + v.Fault : "");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Values, Grammar, testing::Values(
    TValue{"--persons", "1800", ""},
    TValue{"--persons", "0100", ""},
    TValue{"--persons", "200:5000:200", ""},
    TValue{"--persons", "", "empty value"},
    TValue{"--persons", "ten", "'ten' is not a whole number"},
    TValue{"--persons", "1", "1 is not in 2..5000"},
    TValue{"--persons", "200:5000", ""}, // a design's range; refused without one by CheckExperiment
    TValue{"--persons", "300:300", ""},
    TValue{"--persons", "5000:200", "range '5000:200' runs backwards: FROM is above TO"},
    TValue{"--persons", "200:5001", "5001 is not in 2..5000"},
    TValue{"--persons", "200:", "empty value"},
    TValue{"--anton", "0,0:59,59", ""},
    TValue{"--anton", "3,3:3,3", ""},
    TValue{"--anton", "5,0:0,5", "rectangle '5,0:0,5' runs backwards: give the low corner X1,Y1 first, X1 <= X2 and Y1 <= Y2"},
    TValue{"--anton", "0,0:60,1", "'60,1' lies outside the field: X and Y run 0..59"},
    TValue{"--berta", "0,0:1,1:2,2", "'0,0:1,1:2,2' is neither a cell X,Y nor a rectangle X1,Y1:X2,Y2 of cells"},
    TValue{"--berta", "0,0-1,1", "'0,0-1,1' is not a cell X,Y of two whole numbers"},
    TValue{"--design", "sobol:256", ""},
    TValue{"--design", "lhs:1", ""},
    TValue{"--design", "sobol:1", "1 is not in 2..1048576"},
    TValue{"--design", "lhs:0", "0 is not in 1..1048576"},
    TValue{"--design", "lhs:1048577", "1048577 is not in 1..1048576"},
    TValue{"--design", "sobol", "'sobol' is not a design lhs:N or sobol:N"},
    TValue{"--design", "grid:4", "'grid:4' is not a design lhs:N or sobol:N"},
    TValue{"--design", "lhs:", "empty value"},
    TValue{"--design", "", "empty value"},
    TValue{"--persons", "200:5000:200:1", "'200:5000:200:1' is neither a number N nor a range FROM:TO:STEP"},
    TValue{"--persons", "200:x:10", "'x' in '200:x:10' is not a whole number"},
    TValue{"--persons", "200::10", "'' in '200::10' is not a whole number"},
    TValue{"--persons", "200:5000:-5", "'-5' in '200:5000:-5' is not a whole number"},
    TValue{"--persons", "5000:200:200", "range '5000:200:200' runs backwards: FROM is above TO"},
    TValue{"--persons", "200:5000:0", "range '200:5000:0' has STEP 0"},
    TValue{"--persons", "1:5000:200", "1 in '1:5000:200' is not in 2..5000"},
    TValue{"--persons", "200:5001:200", "5001 in '200:5001:200' is not in 2..5000"},
    TValue{"--persons", "99999999999999999999", "99999999999999999999 is not in 2..5000"},
    TValue{"--persons", "10:10:18446744073709551612", "range '10:10:18446744073709551612' has a STEP above 4998, the widest range of persons"},
    TValue{"--persons", "4000:5000:18446744073709551615", "range '4000:5000:18446744073709551615' has a STEP above 4998, the widest range of persons"},
    TValue{"--persons", "4000:5000:99999999999999999999", "range '4000:5000:99999999999999999999' has a STEP above 4998, the widest range of persons"},
    TValue{"--anton", "12,59", ""},
    TValue{"--anton", "012,059", ""},
    TValue{"--anton", "60,0", "'60,0' lies outside the field: X and Y run 0..59"},
    TValue{"--anton", "0,99999999999999999999", "'0,99999999999999999999' lies outside the field: X and Y run 0..59"},
    TValue{"--berta", "0,x", "'0,x' is not a cell X,Y of two whole numbers"},
    TValue{"--berta", "1,2,3", "'1,2,3' is not a cell X,Y of two whole numbers"},
    TValue{"--berta", "", "empty value"},
    TValue{"--steps", "65535", ""},
    TValue{"--steps", "0100", ""},
    TValue{"--steps", "09", ""},
    TValue{"--steps", "0", "0 is not in 1..65535"},
    TValue{"--steps", "65536", "65536 is not in 1..65535"},
    TValue{"--steps", "99999999999999999999", "'99999999999999999999' is not in 1..65535"},
    TValue{"--steps", "", "empty value"},
    TValue{"--runs", "010", ""},
    TValue{"--runs", "-5", "'-5' is not a whole number"},
    TValue{"--runs", "4294967296", "4294967296 is not in 1..4294967295"},
    TValue{"--seed", "0042", ""},
    TValue{"--seed", "-1", "'-1' is not a whole number"},
    TValue{"--seed", "18446744073709551616", "'18446744073709551616' is not in 0..18446744073709551615"},
    TValue{"--seed", "", "empty value"},
    TValue{"--shard", "3/8", ""},
    TValue{"--shard", "3/3", "'3/3': I counts from 0 and must be below K"},
    TValue{"--shard", "0/0", "'0/0': I counts from 0 and must be below K"},
    TValue{"--shard", "1", "'1' is not a shard I/K of two whole numbers"},
    TValue{"--shard", "1/-2", "'1/-2' is not a shard I/K of two whole numbers"},
    TValue{"--shard", "1/99999999999999999999", "'1/99999999999999999999': I and K run to 18446744073709551615"},
    TValue{"--shard", "", "empty value"},
    TValue{"--every", "10", ""},
    TValue{"--every", "0", "0 is not in 1..65535"},
    TValue{"--stop-when", "deniers>carriers", ""},
    TValue{"--stop-when", "carriers>=101%", "'carriers>=101%' is not a condition: a share N% must have N in 0..100"}),
    CaseName);
// clang-format on

TEST(Grammar, LeadingZerosAreDecimal)
{
    // Read as octal, 0100 would be 64, 010 would be 8 and 0042 would be 34, while 09 would be no
    // number at all.
    TExperimentText text;
    // The first pair is spelled out because the type of the list is deduced from it; the bare
    // braces after it take that type. All six options go into the same text.
    for (const auto& [option, value] : {std::pair{"--steps", "0100"},
                                        {"--runs", "010"},
                                        {"--seed", "0042"},
                                        {"--persons", "0100:0300:0100"},
                                        {"--berta", "010,09"},
                                        {"--shard", "07/010"}})
        ReadExperimentOption(text, option, value);
    // Steps, runs and seed are in the experiment as soon as they are read. Persons and cells wait
    // in Inputs until FinishExperiment.
    EXPECT_EQ(text.Experiment.Steps, 100);
    EXPECT_EQ(text.Experiment.Runs, 10u);
    EXPECT_EQ(text.Experiment.Seed, 42u);
    EXPECT_EQ(text.Inputs.Persons, (std::vector<int>{100, 200, 300}));
    EXPECT_EQ(text.Inputs.Bertas, (std::vector<TCellPosition>{{10, 9}}));
    EXPECT_EQ(text.Shard, (TShard{7, 10}));
}

// Values add up in the order given; the first replaces the default, and a range gives
// FROM, FROM+STEP, ... up to TO.
TEST(Grammar, ConfigurationValuesInTheOrderGiven)
{
    struct TCase
    {
        // Given to --persons one after another, into the same text.
        std::vector<std::string> Values;
        std::vector<int> Persons;
    };
    // TO need not be hit: 200:1000:300 stops at 800, since 1100 would be above 1000. With FROM
    // equal to TO one value comes out whatever the STEP, and 5000 before 2:4:1 shows that nothing
    // is sorted.
    const std::vector<TCase> cases{
        {{"200:1000:200"}, {200, 400, 600, 800, 1000}},
        {{"200:1000:300"}, {200, 500, 800}},
        {{"7:7:5"}, {7}},
        {{"5000", "2:4:1"}, {5000, 2, 3, 4}},
        {{"10", "30"}, {10, 30}},
    };
    for (const TCase& c : cases) {
        TExperimentText text;
        for (const std::string& value : c.Values)
            ReadExperimentOption(text, "--persons", value);
        EXPECT_EQ(text.Inputs.Persons, c.Persons) << c.Values[0];
    }
    // The two options alternate here, yet each list keeps its own order.
    TExperimentText cells;
    for (const auto& [option, value] :
         {std::pair{"--berta", "3,4"}, {"--anton", "1,1"}, {"--berta", "0,0"}, {"--anton", "2,2"}})
        ReadExperimentOption(cells, option, value);
    EXPECT_EQ(cells.Inputs.Antons, (std::vector<TCellPosition>{{1, 1}, {2, 2}}));
    EXPECT_EQ(cells.Inputs.Bertas, (std::vector<TCellPosition>{{3, 4}, {0, 0}}));
}

// A configuration given twice would be played twice under one name.
TEST(Grammar, AConfigurationValueGivenTwiceIsRefused)
{
    // clang-format off
    const std::vector<std::tuple<std::vector<std::pair<const char*, const char*>>, std::string>> cases{
        {{{"--persons", "100:300:100"}, {"--persons", "200"}}, "--persons: 200 is given twice"},
        {{{"--anton", "1,1"}, {"--anton", "1,1"}}, "--anton: 1,1 is given twice"},
        {{{"--berta", "01,1"}, {"--berta", "1,01"}}, "--berta: 1,1 is given twice"},
    };
    // clang-format on
    for (const auto& [values, message] : cases) {
        // Reading takes the repeated value without complaint; only CheckExperiment refuses it, so
        // the reads stay outside Fault. Values are compared after parsing: the range 100:300:100
        // already holds 200, and "01,1" and "1,01" are both the cell 1,1, which is how the message
        // writes them.
        TExperimentText text;
        for (const auto& [option, value] : values)
            ReadExperimentOption(text, option, value);
        EXPECT_EQ(Fault([&] { CheckExperiment(text); }), message);
    }
}

TEST(Experiment, ConfigurationsPersonsOutermostBertaFastest)
{
    TExperiment s;
    // 2 persons * 2 antons * 3 bertas make 12 configurations, and 4 runs of each make 48 pairs.
    // Number c stands for persons p, anton a and berta b with c = (p * 2 + a) * 3 + b: 3 is p 0, a
    // 1, b 0, and 11 is p 1, a 1, b 2, the last.
    s.Sweep().Persons = {100, 200};
    s.Sweep().Antons = {{0, 0}, {1, 1}};
    s.Sweep().Bertas = {{5, 5}, {6, 6}, {7, 7}};
    s.Runs = 4;
    ASSERT_EQ(s.Configurations(), 12u);
    EXPECT_EQ(s.Pairs(), 48u);
    // X alone tells the cells apart, as no two in a list share it.
    const auto key = [&s](std::uint64_t c) {
        const TConfiguration k = s.Configuration(c);
        return std::make_tuple(k.Start.PersonCount, k.Start.AntonX, k.Start.BertaX);
    };
    EXPECT_EQ(key(0), std::make_tuple(100, 0, 5));
    EXPECT_EQ(key(1), std::make_tuple(100, 0, 6));
    EXPECT_EQ(key(3), std::make_tuple(100, 1, 5));
    EXPECT_EQ(key(11), std::make_tuple(200, 1, 7));
    EXPECT_EQ(s.Axis(), TAxis::Several);
}

// K parts cover every pair once, in order, and differ in size by at most one.
TEST(Shard, PartsAreContiguousAndNearEqual)
{
    // 10 pairs in 3 parts give sizes of 3 and 4, and 5000 in 12 give 416 and 417. With 3 pairs in
    // 5 parts some parts must be empty, and they have to keep the chain of begins and ends
    // unbroken too.
    for (const auto& [pairs, parts] : std::vector<std::pair<std::uint64_t, std::uint64_t>>{
             {12, 3}, {10, 3}, {7, 7}, {3, 5}, {1, 1}, {5000, 12}}) {
        std::uint64_t next = 0;
        // Starts at the largest size a part can have, and the largest at 0, so the first part sets
        // both.
        std::uint64_t smallest = pairs;
        std::uint64_t largest = 0;
        for (std::uint64_t i = 0; i < parts; ++i) {
            const TShard shard{i, parts};
            // Each part begins where the one before it ended. With the first at 0 and the last
            // ending at the number of pairs, no pair is left out or played by two parts.
            EXPECT_EQ(shard.Begin(pairs), next) << i << "/" << parts << " of " << pairs;
            next = shard.End(pairs);
            smallest = std::min(smallest, shard.End(pairs) - shard.Begin(pairs));
            largest = std::max(largest, shard.End(pairs) - shard.Begin(pairs));
        }
        EXPECT_EQ(next, pairs);
        EXPECT_LE(largest - smallest, 1u);
    }
}

// The line at the top of every output plays the experiment again, and reads back
// through the same grammar.
TEST(ExperimentLine, ReadBackGivesTheSameExperiment)
{
    TExperiment e;
    // Set directly and not typed as a range, so the line names the three values one by one
    // although they are evenly spaced.
    e.Sweep().Persons = {300, 400, 500};
    e.Sweep().Antons = {{1, 2}};
    e.Sweep().Bertas = {{3, 4}};
    e.Steps = 50;
    e.Runs = 40;
    e.Seed = 9;
    const std::string line = WriteExperimentLine(e, TShard{1, 4});
    EXPECT_EQ(line, "--seed 9 --steps 50 --runs 40 --persons 300 --persons 400 --persons 500 "
                    "--anton 1,2 --berta 3,4 --shard 1/4");
    const TExperimentText again = ReadExperimentLine(line);
    EXPECT_EQ(again.Experiment, e);
    // The shard is not part of the experiment, so the equality above says nothing about it.
    EXPECT_EQ(again.Shard, (TShard{1, 4}));
    // Without a shard the option is left out altogether instead of being written as 0/1.
    EXPECT_EQ(WriteExperimentLine(e, std::nullopt).find("--shard"), std::string::npos);
}

// Stop conditions and the measuring cadence are part of the experiment: merge reads
// them back from every table to check its rows.
TEST(ExperimentLine, StopConditionsAndCadenceReadBack)
{
    // Persons, cells, steps and runs keep their defaults here, and the line still spells them out.
    TExperiment e;
    e.Seed = 3;
    // The second condition is written in single quotes because a shell would take its > as a
    // redirection; the first needs none. Reading the line takes the quotes off again.
    e.StopWhen = {ReadStopCondition("berta"), ReadStopCondition("carriers>=90%")};
    e.Measure.Every = 25;
    TExperiment last = e;
    // A cadence of 1 with the last step alone kept. It is written as --final, without --every.
    last.Measure = {1, true};
    const std::string line = WriteExperimentLine(e, TShard{0, 2});
    EXPECT_EQ(line, "--seed 3 --steps 1000 --runs 100 --persons 1800 --anton 0,0 --berta 59,59 "
                    "--stop-when berta --stop-when 'carriers>=90%' --every 25 --shard 0/2");
    EXPECT_EQ(ReadExperimentLine(line).Experiment, e);
    const std::string finalLine = WriteExperimentLine(last, TShard{0, 2});
    // After the shard, as the reader takes --final only at the end of the line.
    EXPECT_TRUE(finalLine.ends_with(" --shard 0/2 --final")) << finalLine;
    EXPECT_EQ(ReadExperimentLine(finalLine).Experiment, last);
}

// The line names a sweep's persons as they were typed, a range as one value, so that
// a long sweep stays one short line; read back it is the same sweep.
TEST(ExperimentLine, NamesPersonsAsTyped)
{
    // clang-format off
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"200:5000:200"}, "--persons 200:5000:200"},
        {{"0200:05000:0200"}, "--persons 200:5000:200"},
        {{"200:900:300", "1000"}, "--persons 200:900:300 --persons 1000"},
        {{"1000", "10:30:10"}, "--persons 1000 --persons 10:30:10"},
        {{"300"}, "--persons 300"},
    };
    // clang-format on
    for (const auto& [typed, expected] : cases) {
        TExperimentText text;
        ReadExperimentOption(text, "--seed", "1");
        for (const std::string& value : typed)
            ReadExperimentOption(text, "--persons", value);
        CheckExperiment(text);
        // Written from the typed text before FinishExperiment and compared below with the line of
        // the finished experiment, so the two forms of WriteExperimentLine must agree.
        const std::string asked = WriteExperimentLine(text, 1);
        FinishExperiment(text, 1);
        const std::string line = WriteExperimentLine(text.Experiment, std::nullopt);
        EXPECT_EQ(line, asked);
        // The space in front and --anton behind fence the persons in: a further --persons before
        // or after the expected ones would not match. Leading zeros are gone, so 0200:05000:0200
        // is expected as 200:5000:200.
        EXPECT_NE(line.find(" " + expected + " --anton"), std::string::npos) << line;
        EXPECT_EQ(ReadExperimentLine(line).Experiment, text.Experiment) << line;
    }
    // Values changed after they were typed are named one by one.
    TExperimentText text;
    ReadExperimentOption(text, "--persons", "100:300:100");
    FinishExperiment(text, 1);
    // Leaves 100 and 200, which the typed 100:300:100 no longer describes. Writing the range would
    // bring 300 back when the line is read.
    text.Experiment.Sweep().Persons.pop_back();
    EXPECT_NE(WriteExperimentLine(text.Experiment, std::nullopt)
                  .find("--persons 100 --persons 200 --anton"),
              std::string::npos);
}

// A line needs its seed, while other options may be left out. --steps may stand once, whereas
// --persons may be repeated with different values. --final is refused beside --every 1 too,
// although a final experiment has that very cadence: what counts is that the option was given, not
// its value.
TEST(ExperimentLine, AMalformedLineIsRefusedNamingTheOption)
{
    // clang-format off
    const std::vector<std::pair<std::string, std::string>> cases{
        {"--steps 10 --runs 2", "--seed: missing"},
        {"--seed 1 --steps 0100 --steps 3", "--steps: given more than once"},
        {"--seed 1 --steps", "--steps: missing value"},
        {"--seed 1 --threads 2", "not expected: --threads"},
        {"--seed 1 --persons 10:10:18446744073709551612", "--persons: range '10:10:18446744073709551612' has a STEP above 4998, the widest range of persons"},
        {"--seed 1 --persons 20 --persons 20", "--persons: 20 is given twice"},
        {"--seed 1 --final --steps 3", "--final: must be the last option of the line"},
        {"--seed 1 --every 5 --final", "--final: keeps only the last step, so not with --every"},
        {"--seed 1 --every 1 --final", "--final: keeps only the last step, so not with --every"},
        {"--seed 1 --stop-when", "--stop-when: missing value"},
    };
    // clang-format on
    for (const auto& [line, message] : cases)
        EXPECT_EQ(Fault([&] { ReadExperimentLine(line); }), message);
    // The counterpart to the refusals: a short line with a padded number is taken.
    EXPECT_EQ(ReadExperimentLine("--seed 1 --steps 0100").Experiment.Steps, 100);
}
