/*
 * Checks how the command lines of playing and of merge are read, by handing argument lists to the
 * two parsers and comparing what comes back. A command line has three outcomes here: filled
 * options, a help or version text with no options, or an EOptionError whose message is compared
 * word for word. For playing, the arguments pass through Parse, which builds argv, then Settle,
 * which applies the seed, and then either Options, which unpacks the result, or Refusal, which
 * turns the exception into text. The number of cores is an argument, so the expected thread counts
 * don't depend on the machine running the tests. The help is also searched as text, to hold its
 * stated ranges to the constants of the code.
 */
#include "batch/Options.h"

#include "ZirpaxVersion.h"
#include "view/GifMovie.h"

#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace zirpax;
using namespace zirpax::batch;

namespace {

// Takes the arguments without the program name and by value, since it puts the name in front of
// its own copy. The fixed default of 4 cores lets a test that doesn't care about threads leave
// them out.
TOptionsOrHelp<TBatchOptions> Parse(std::vector<std::string> args, unsigned cores = 4)
{
    // This has to come before the pointers are collected: argv points into the strings of args,
    // and a later insert could move them and leave the pointers dangling.
    args.insert(args.begin(), "zirpax-batch");
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    // argv has no null pointer at its end, so the size passed here is what bounds it. Both vectors
    // live until the parser has returned.
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), cores);
}

// The options as a play takes them: read, then settled under their seed (or 0).
TOptionsOrHelp<TBatchOptions> Settle(std::vector<std::string> args, unsigned cores = 4)
{
    // args is moved because Parse takes its own copy anyway. A fault in the arguments leaves here
    // as an exception, before anything is settled.
    TOptionsOrHelp<TBatchOptions> line = Parse(std::move(args), cores);
    // After --help or --version there are no options, and dereferencing the empty optional would
    // be undefined, so the help text is passed on as it came.
    if (line.Options)
        SettleExperiment(*line.Options,
                         line.Options->SeedGiven ? line.Options->Experiment.Seed : 0);
    return line;
}

// For command lines that are expected to be taken. A refused one throws out of here and fails the
// test, while one answered with help fails the expectation below.
TBatchOptions Options(std::vector<std::string> args, unsigned cores = 4)
{
    TOptionsOrHelp<TBatchOptions> line = Settle(std::move(args), cores);
    EXPECT_TRUE(line.Options.has_value());
    // EXPECT_TRUE records a failure but goes on, so the fallback to default options keeps the
    // caller's later comparisons from reading an empty optional.
    return line.Options.value_or(TBatchOptions{});
}

// The message a command line is refused with, or "" when it is taken.
template <class F> std::string Refusal(F parse)
{
    // EOptionError is the one type turned into text. Any other exception leaves this function and
    // fails the test, instead of passing for a refusal.
    try {
        parse();
    } catch (const EOptionError& e) {
        return e.what();
    }
    // Reaching this point means that nothing was thrown. An expected message is never empty in the
    // tables below, so a command line wrongly taken shows up as a mismatch.
    return "";
}

// Chosen over the template for a vector of strings, because a plain function wins when both match
// equally well. The lambda passed inside fits the template alone, so the call there doesn't come
// back to this overload.
std::string Refusal(const std::vector<std::string>& args)
{
    // Goes through Settle and not just Parse, so that a fault is caught whichever of the two steps
    // reports it. Settle gets a copy, which leaves the caller's table of cases unchanged.
    return Refusal([&] { Settle(args); });
}

} // namespace

// Compares against a default experiment as a whole and then against the named constants, so a
// change to either one alone is noticed.
TEST(Options, DefaultsAreTheWindowsStartValues)
{
    // 6 differs from the helper's default of 4, so the thread count expected below can only have
    // come from this argument.
    const TBatchOptions o = Options({}, 6);
    EXPECT_EQ(o.Experiment, experiment::TExperiment{});
    // An assertion, not an expectation, because the next line reads configuration 0 and needs it
    // to exist.
    ASSERT_EQ(o.Experiment.Configurations(), 1u);
    const TStartValues start = o.Experiment.Configuration(0).Start;
    EXPECT_EQ(start.PersonCount, DefaultPersons);
    // The extra parentheses are needed: the preprocessor doesn't treat braces as grouping, so the
    // comma inside them would split the macro's argument.
    EXPECT_EQ((TCellPosition{start.AntonX, start.AntonY}), DefaultAnton);
    EXPECT_EQ((TCellPosition{start.BertaX, start.BertaY}), DefaultBerta);
    EXPECT_EQ(o.Experiment.Steps, experiment::DefaultSteps);
    EXPECT_EQ(o.Experiment.Runs, experiment::DefaultRuns);
    EXPECT_FALSE(o.Shard.has_value());
    EXPECT_EQ(o.Threads, 6u);
    EXPECT_FALSE(o.SeedGiven);
    // With no output named, the summary goes to standard output.
    EXPECT_EQ(o.SummaryPath, "-");
    EXPECT_TRUE(o.CsvPath.empty());
}

// Many of the values sit at the upper end of their range, such as 5000 persons and 65535 steps, so
// a limit set one too low would refuse the line. Both ways of giving a value appear, as --anton
// 12,59 and as --berta=0,3, and p.PNG shows that the ending may be in capitals.
TEST(Options, EveryValueIsTaken)
{
    // clang-format off
    const TBatchOptions o = Options({
        "--persons", "5000", "--anton", "12,59", "--berta=0,3", "--steps", "65535",
        "--runs", "1000", "--seed", "18446744073709551615", "--threads", "2",
        "--shard", "3/8", "--csv", "-", "--summary", "s.txt", "--plot", "p.PNG",
        "--movie", "m.gif", "--movie-run", "999", "--movie-every", "65535",
        "--movie-delay", "655350"});
    // clang-format on
    const TStartValues start = o.Experiment.Configuration(0).Start;
    // The five start values are compared as one vector, so a failure prints them side by side and
    // swapped coordinates are easy to see.
    EXPECT_EQ(
        (std::vector{start.PersonCount, start.AntonX, start.AntonY, start.BertaX, start.BertaY}),
        (std::vector{5000, 12, 59, 0, 3}));
    EXPECT_EQ(o.Experiment.Steps, 65535);
    EXPECT_EQ(o.Experiment.Runs, 1000u);
    EXPECT_TRUE(o.SeedGiven);
    // This is 2^64-1, the largest 64-bit seed. It would not survive a detour through a signed or
    // floating-point type.
    EXPECT_EQ(o.Experiment.Seed, 18446744073709551615u);
    // 2 is below the 4 cores that Options assumes, so the cap leaves it alone.
    EXPECT_EQ(o.Threads, 2u);
    EXPECT_EQ(o.Shard, (experiment::TShard{3, 8}));
    EXPECT_EQ(o.CsvPath, "-");
    EXPECT_EQ(o.SummaryPath, "s.txt");
    EXPECT_EQ(o.PlotPath, "p.PNG");
    EXPECT_EQ(o.MoviePath, "m.gif");
    // Runs count from 0, so 999 is the last of the 1000 runs asked for; 1000 would be refused.
    EXPECT_EQ(o.Movie.Run, 999u);
    EXPECT_EQ(o.Movie.Every, 65535);
    // 655350 ms is 65535 hundredths of a second, the most that the 16-bit delay field of a GIF can
    // hold.
    EXPECT_EQ(o.Movie.DelayMs, 655350);
}

// Every number is decimal whatever its leading zeros (--steps 0100 once played 64 steps).
TEST(Options, LeadingZerosAreDecimal)
{
    // Read as octal, 0042 would be 34, 0100 would be 64 and 010 would be 8, while 08 and 09 are
    // not octal numbers at all. The two run options also depend on each other: run 09 exists only
    // if --runs 010 means ten runs, 0..9.
    const TBatchOptions o =
        Options({"--seed", "0042", "--steps", "0100", "--runs", "010", "--threads", "02", "--movie",
                 "m.gif", "--movie-delay", "0100", "--movie-every", "08", "--movie-run", "09"});
    EXPECT_EQ(o.Experiment.Seed, 42u);
    EXPECT_EQ(o.Experiment.Steps, 100);
    EXPECT_EQ(o.Experiment.Runs, 10u);
    EXPECT_EQ(o.Threads, 2u);
    EXPECT_EQ(o.Movie.DelayMs, 100);
    EXPECT_EQ(o.Movie.Every, 8);
    EXPECT_EQ(o.Movie.Run, 9u);
}

// Without --movie nothing is recorded; with it alone, the first run, every step, 100 ms,
// and nothing else: a movie is an output, so no summary goes to standard output.
TEST(Options, MovieDefaults)
{
    // The empty path is what stands for no movie.
    EXPECT_EQ(Options({}).MoviePath, "");
    const TBatchOptions o = Options({"--movie", "m.gif"});
    EXPECT_EQ(o.MoviePath, "m.gif");
    EXPECT_EQ(o.Movie.Run, 0u);
    EXPECT_EQ(o.Movie.Every, 1);
    EXPECT_EQ(o.Movie.DelayMs, 100);
    EXPECT_EQ(o.SummaryPath, "");
    // The movie is not entered in the list of typed outputs, although it does suppress the default
    // summary.
    EXPECT_TRUE(o.OutputsTyped.empty());
    // Naming standard output explicitly brings the summary back beside the movie.
    EXPECT_EQ(Options({"--movie", "m.gif", "--summary", "-"}).SummaryPath, "-");
}

// Threads beyond the cores would only cost memory.
TEST(Options, ThreadsAreCappedAtTheCores)
{
    // Asking for more threads than there are cores is no fault: 1024 is lowered to 2 without a
    // message, and a smaller number such as 1 is kept.
    EXPECT_EQ(Options({"--threads", "1024"}, 2).Threads, 2u);
    EXPECT_EQ(Options({"--threads", "1"}, 2).Threads, 1u);
}

// Messages follow the command line, so the outputs are kept in the order typed.
TEST(Options, OutputsInTheOrderTyped)
{
    // The second command line option here is the table, so a list kept in some fixed order with
    // the table first would fail.
    const TBatchOptions o = Options({"--plot", "p.svg", "--csv", "t.csv"});
    EXPECT_EQ(o.OutputsTyped, (std::vector<TOutputKind>{TOutputKind::Plot, TOutputKind::Table}));
}

// The command line's own faults, one line each in one style: the option, then what is
// wrong with what it was given. The first fault typed is the one named.
TEST(Options, FaultsAreOneLineNamingTheOption)
{
    // clang-format off
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"--steps", "0", "--persons", "1"},           "--steps: 0 is not in 1..65535"},
        {{"--persons", "1", "--steps", "0"},           "--persons: 1 is not in 2..5000"},
        {{"--threads", "0"},                           "--threads: 0 is not in 1..4294967295"},
        {{"--threads", ""},                            "--threads: empty value"},
        {{"--runs"},                                   "--runs: missing value: R, a whole number in 1..4294967295, or auto"},
        {{"--persons"},                                "--persons: missing value: N, FROM:TO:STEP or (with --design) FROM:TO, persons 2..5000"},
        {{"--csv"},                                    "--csv: missing value: FILE"},
        {{"--csv", ""},                                "--csv: empty value"},
        {{"--csv", "--summary"},                       "--csv: missing file name ('--summary' looks like an option)"},
        {{"--plot=-x.svg"},                            "--plot: missing file name ('-x.svg' looks like an option)"},
        {{"--plot", "picture.gif"},                    "--plot: 'picture.gif' does not end in .svg or .png"},
        {{"--steps", "10", "--steps", "20"},           "--steps: given more than once"},
        {{"--runs", "10", "--runs", "0"},              "--runs: given more than once"},
        {{"--csv", "a", "--csv", "b"},                 "--csv: given more than once"},
        {{"a", "b", "c", "-x"},                        "not expected: a b c -x; try 'zirpax-batch --help'"},
        {{"--bogus"},                                  "not expected: --bogus; try 'zirpax-batch --help'"},
        {{"--person", "10"},                           "not expected: --person 10 (did you mean --persons?); try 'zirpax-batch --help'"},
        {{"--person=10"},                              "not expected: --person=10 (did you mean --persons?); try 'zirpax-batch --help'"},
        {{"--thread", "2", "--sumary", "s.csv"},       "not expected: --thread 2 --sumary s.csv (did you mean --threads?); try 'zirpax-batch --help'"},
        {{"--movie-dealy", "20"},                      "not expected: --movie-dealy 20 (did you mean --movie-delay?); try 'zirpax-batch --help'"},
        {{"--sens", "s.csv"},                          "not expected: --sens s.csv; try 'zirpax-batch --help'"},
        {{"--precis", "berta_step:5%"},                "not expected: --precis berta_step:5% (did you mean --precision?); try 'zirpax-batch --help'"},
        {{"--progress", "--quiet"},                    "--quiet: not with --progress"},
        {{"--quiet", "--quiet"},                       "--quiet: given more than once"},
        {{"--movie", "m.gif", "--movie-every", "0"},   "--movie-every: 0 is not in 1..65535"},
        {{"--movie", "m.gif", "--movie-every", "-1"},  "--movie-every: '-1' is not a whole number"},
        {{"--movie", "m.gif", "--movie-delay", "105"}, "--movie-delay: 105 ms is not a multiple of 10 ms (a GIF counts hundredths of a second)"},
        {{"--movie", "m.gif", "--movie-delay", "0"},   "--movie-delay: 0 is not in 10..655350"},
        {{"--movie", "m.gif", "--movie-delay", ""},    "--movie-delay: empty value"},
        {{"--movie", "m.gif", "--movie-run", "3", "--runs", "3"}, "--movie-run: run 3 is not one of the runs 0..2"},
        {{"--movie-every", "2"},                       "--movie-every: only with --movie FILE.gif"},
        {{"--movie", "m.png"},                         "--movie: 'm.png' does not end in .gif"},
        {{"--movie", "-m.gif"},                        "--movie: missing file name ('-m.gif' looks like an option)"},
        {{"--movie", "m.gif", "--movie", "n.gif"},     "--movie: given more than once"},
        {{"--persons", "50", "--persons", "60", "--movie", "m.gif"}, "--movie: records one run of one configuration, and this sweep has 2; give one value each to --persons, --anton and --berta"},
        {{"--persons", "100", "--persons", "200", "--berta", "1,1", "--berta", "2,2", "--plot", "p.svg"}, "--plot: no plot for a sweep in which more than one of --persons, --anton and --berta takes several values (4 configurations): a plot has one input on its x axis; sweep one of them, or leave --plot out and plot the summary"},
        {{"--persons", "100:300:100", "--persons", "200"}, "--persons: 200 is given twice"},
        {{"--persons", "10:10:18446744073709551612"}, "--persons: range '10:10:18446744073709551612' has a STEP above 4998, the widest range of persons"},
        // Every value of the experiment goes through its grammar (tests/experiment).
        {{"--seed", "-1"},                             "--seed: '-1' is not a whole number"},
        {{"--shard", "3/3"},                           "--shard: '3/3': I counts from 0 and must be below K"},
    };
    // clang-format on
    for (const auto& [args, message] : cases)
        EXPECT_EQ(Refusal(args), message) << args[0];
}

// Uses Parse directly, since Options would count the missing options as a failure.
TEST(Options, HelpIsReturnedNotRun)
{
    // Asking for help is a normal result and not an exception: the text comes back in Help, for
    // the caller to print.
    const TOptionsOrHelp<TBatchOptions> line = Parse({"--help"});
    EXPECT_FALSE(line.Options.has_value());
    EXPECT_NE(line.Help.find("Usage: zirpax-batch"), std::string::npos);
}

// The manual page is written from the help on the build machine: the help must not
// name that machine's cores.
TEST(Options, HelpIsTheSameForAnyNumberOfCores)
{
    // Compares the whole text for 1 and for 64 cores, so a core count anywhere in it would show.
    EXPECT_EQ(Parse({"--help"}, 1).Help, Parse({"--help"}, 64).Help);
}

namespace {

// The help's text for one option: its line and the lines that continue it.
std::string HelpOf(const std::string& help, const std::string& option)
{
    // Collects the lines joined by single blanks, so that a phrase the help wraps onto a second
    // line can still be found in one piece.
    std::string text;
    // Changes only at a line that starts an option, so the lines that continue the wanted option
    // stay inside, and the next option's line ends it.
    bool inside = false;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        // For a blank line this is npos, which has to be ruled out before the line is indexed with
        // it.
        const std::size_t start = line.find_first_not_of(' ');
        // An option's line starts in the first columns; its text continues further in.
        if (start != std::string::npos && start <= 4 && line[start] == '-')
            inside = line.compare(start, option.size() + 1, option + " ") == 0;
        // The blank appended to the option's name in the comparison above keeps a longer name from
        // matching: for --movie, the line of --movie-run is not taken.
        if (inside)
            text += line.substr(start == std::string::npos ? 0 : start) + ' ';
    }
    // Empty when the help has no such option, which then fails the caller's checks instead of
    // passing unnoticed.
    return text;
}

} // namespace

// Every option that takes a number or a cell states its range and default in one
// style, "LOW..HIGH (DEFAULT)", after a bare value name.
TEST(Options, HelpStatesEveryRangeInOneStyle)
{
    // The expected texts below are built mostly from the constants of the code, so changing a
    // limit or a default without the help following it fails here.
    const std::string help = Parse({"--help"}).Help;
    using namespace experiment;
    // For example, range(10, 655350, "100") gives "10..655350 (100)". The bounds are 64 bits wide
    // so that limits of different integer types fit, and the default is text because it may be a
    // cell or words such as "all cores".
    const auto range = [](std::uint64_t low, std::uint64_t high, const std::string& byDefault) {
        return std::to_string(low) + ".." + std::to_string(high) + " (" + byDefault + ")";
    };
    // Generic because the defaults have different integer types; std::to_string then picks the
    // overload for each.
    const auto number = [](auto value) { return std::to_string(value); };
    // Default-constructed, so the defaults expected of the help are the ones that the options
    // really start with.
    const TMovieOptions movie;
    // clang-format off
    const std::vector<std::pair<std::string, std::string>> cases{
        {"--persons N|FROM:TO:STEP|FROM:TO", range(MinPersons, MaxPersons, number(DefaultPersons))},
        {"--anton X,Y|X1,Y1:X2,Y2",  "X,Y each " + range(0, FieldSize - 1, CellText(DefaultAnton))},
        {"--berta X,Y|X1,Y1:X2,Y2",  "X,Y each " + range(0, FieldSize - 1, CellText(DefaultBerta))},
        {"--design lhs:N|sobol:N",   "N*(factors+2) points"},
        {"--steps S",                range(1, MaxSteps, number(DefaultSteps))},
        {"--runs R|auto",            range(1, MaxRuns, number(DefaultRuns))},
        {"--max-runs M",             range(PrecisionBlock, MaxRuns, number(DefaultMaxRuns))},
        {"--seed S",                 "0..2^64-1 (one from the clock, 0..2^53-1"},
        {"--shard I/K",              "I 0..K-1 (0/1)"},
        {"--threads T",              range(1, std::numeric_limits<unsigned>::max(), "all cores")},
        {"--movie-run R",            "0..R-1 of --runs (" + number(movie.Run) + ")"},
        {"--movie-every K",          range(1, MaxSteps, number(movie.Every))},
        {"--movie-delay MS",         range(10, view::TGifMovie::MaxDelayMs, number(movie.DelayMs))},
    };
    // clang-format on
    for (const auto& [option, stated] : cases) {
        // The name alone is looked up, as --steps from "--steps S"; the value name after it is
        // checked next.
        const std::string text = HelpOf(help, option.substr(0, option.find(' ')));
        // rfind with position 0 tests whether the text starts with the option. The blank after it
        // makes sure that the value name ends there, with no type note attached.
        EXPECT_EQ(text.rfind(option + " ", 0), 0u) << text;
        EXPECT_NE(text.find(stated), std::string::npos) << text;
    }
    // These two searches cover the whole help, so they also hold for options that the table above
    // leaves out.
    EXPECT_EQ(help.find(" in ["), std::string::npos) << "the old style of type notes";
    EXPECT_EQ(help.find(":INT"), std::string::npos);
}

// The version is the project's, and either command gives it instead of a run.
TEST(Options, VersionIsReturnedNotRun)
{
    // Like --help, the version comes back as text without options, here compared in full with its
    // line end.
    const TOptionsOrHelp<TBatchOptions> line = Parse({"--version"});
    EXPECT_FALSE(line.Options.has_value());
    EXPECT_EQ(line.Help, "zirpax-batch " ZIRPAX_VERSION "\n");
    // The array for merge begins with the word merge itself, in the place where a program name
    // would stand, so the count passed is 2.
    const char* const merge[] = {"merge", "--version"};
    const TOptionsOrHelp<TMergeOptions> merging = ParseMergeCommandLine(2, merge);
    EXPECT_FALSE(merging.Options.has_value());
    // The text names zirpax-batch for merge too, since both belong to the same program.
    EXPECT_EQ(merging.Help, line.Help);
}

// merge takes the outputs and the tables; its faults are in the same style.
TEST(MergeOptions, TablesAndOutputsInOneStyle)
{
    // The counterpart of Parse for merge, with "merge" as the first argument. It takes no cores
    // and settles nothing. The insert again comes before the pointers are taken.
    const auto parse = [](std::vector<std::string> args) {
        args.insert(args.begin(), "merge");
        std::vector<const char*> argv;
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        return ParseMergeCommandLine(static_cast<int>(argv.size()), argv.data());
    };
    // Arguments that belong to no option are the tables, kept in the order typed. value() throws
    // if there are no options, which fails the test at once.
    const TMergeOptions o = parse({"--plot", "p.svg", "a.csv", "b.csv.gz"}).Options.value();
    EXPECT_EQ(o.Tables, (std::vector<std::string>{"a.csv", "b.csv.gz"}));
    EXPECT_EQ(o.OutputsTyped, std::vector<TOutputKind>{TOutputKind::Plot});
    // No output is named here, so merge falls back to the summary on standard output, as playing
    // does.
    EXPECT_TRUE(parse({"a.csv"}).Options->SummaryPath == "-") << "the summary by default";
    // clang-format off
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{},                            "TABLE: missing value: the tables of the shards, written with --csv"},
        {{"--csv", "t.csv"},            "TABLE: missing value: the tables of the shards, written with --csv"},
        {{"a.csv", ""},                 "TABLE: empty value"},
        {{"--plot", "p.gif", "a.csv"},  "--plot: 'p.gif' does not end in .svg or .png"},
        {{"--sensitivity-plot", "s.svg.gz", "a.csv"}, "--sensitivity-plot: 's.svg.gz' does not end in .svg or .png"},
        {{"a.csv", "--csv"},            "--csv: missing value: FILE"},
        {{"--steps", "3", "a.csv"},     "not expected: --steps (an option of playing, not of merge); try 'zirpax-batch merge --help'"},
        {{"--runs=3", "a.csv"},         "not expected: --runs=3 (an option of playing, not of merge); try 'zirpax-batch merge --help'"},
        {{"--sumary", "s.csv", "a.csv"}, "not expected: --sumary (did you mean --summary?); try 'zirpax-batch merge --help'"},
    };
    // clang-format on
    for (const auto& [args, message] : cases)
        EXPECT_EQ(Refusal([&] { parse(args); }), message);
}
