#include "Options.h"

#include "BatchProgram.h"
#include "Plot.h"
#include "runtime/SeedText.h"
#include "simulation/Defaults.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <utility>

#include <CLI/CLI.hpp>

namespace zirpax::batch {

namespace {

// Every value must say something: an unset shell variable must not pass for a default.
const CLI::Validator NotEmpty(
    [](const std::string& value) { return value.empty() ? std::string("empty value") : ""; }, "",
    "NOT EMPTY");

// A file name that starts with '-' is almost surely the next option, its name left out.
const CLI::Validator FileName(
    [](const std::string& value) {
        return value.size() > 1 && value.front() == '-'
                   ? "missing file name ('" + value + "' looks like an option)"
                   : std::string();
    },
    "", "FILE NAME");

// Digits only: no sign (a negative number would wrap), no spaces, no exponent.
const CLI::Validator WholeNumber(
    [](const std::string& value) {
        return std::ranges::all_of(value, [](char c) { return c >= '0' && c <= '9'; })
                   ? std::string()
                   : "'" + value + "' is not a whole number";
    },
    "", "WHOLE NUMBER");

const CLI::Validator MovieName(
    [](const std::string& value) {
        return value.size() > 4 && value.ends_with(".gif") ? std::string()
                                                           : "'" + value + "' does not end in .gif";
    },
    "", "MOVIE NAME");

// GIF counts a frame's time in hundredths of a second.
const CLI::Validator WholeHundredths(
    [](const std::string& value) {
        return value.empty() || value.back() == '0'
                   ? std::string()
                   : value + " ms is not a multiple of 10 ms (a GIF counts hundredths of a second)";
    },
    "", "MS");

const CLI::Validator PlotName(
    [](const std::string& value) {
        return PlotFormatOf(value) == TPlotFormat::Unknown
                   ? "'" + value + "' does not end in .svg or .png"
                   : std::string();
    },
    "", "PLOT NAME");

// Digits only, within 64 bits; false for anything else.
bool WholeValue(std::string_view text, std::uint64_t& value)
{
    if (text.empty() || text.size() > 20 ||
        !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    value = 0;
    for (char c : text) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

const std::string PersonsRange = std::to_string(MinPersons) + ".." + std::to_string(MaxPersons);

// A number of persons N, or the inclusive range FROM:TO:STEP (FROM, FROM+STEP, ... up
// to TO). Gives the values, or the reason they are refused.
std::vector<int> PersonsValues(const std::string& text, std::string& fault)
{
    const std::vector<std::string_view> parts = Split(text, ':');
    std::array<std::uint64_t, 3> n{};
    if (parts.size() != 1 && parts.size() != 3) {
        fault = "'" + text + "' is neither a number N nor a range FROM:TO:STEP";
        return {};
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!WholeValue(parts[i], n[i])) {
            fault = "'" + std::string(parts[i]) + "'" +
                    (parts.size() > 1 ? " in '" + text + "'" : "") + " is not a whole number";
            return {};
        }
    }
    const auto inRange = [](std::uint64_t v) { return v >= MinPersons && v <= MaxPersons; };
    for (std::size_t i = 0; i < std::min<std::size_t>(parts.size(), 2); ++i) {
        if (!inRange(n[i])) {
            fault = std::to_string(n[i]) + (parts.size() > 1 ? " in '" + text + "'" : "") +
                    " is not in " + PersonsRange;
            return {};
        }
    }
    if (parts.size() == 1)
        return {static_cast<int>(n[0])};
    if (n[0] > n[1]) {
        fault = "range '" + text + "' runs backwards: FROM is above TO";
        return {};
    }
    if (n[2] == 0) {
        fault = "range '" + text + "' has STEP 0";
        return {};
    }
    std::vector<int> values;
    for (std::uint64_t v = n[0]; v <= n[1]; v += n[2])
        values.push_back(static_cast<int>(v));
    return values;
}

const CLI::Validator PersonsValue(
    [](const std::string& value) {
        std::string fault;
        PersonsValues(value, fault);
        return fault;
    },
    "", "N|FROM:TO:STEP");

// A cell X,Y of the field.
std::optional<TCell> CellValue(const std::string& text, std::string& fault)
{
    const std::vector<std::string_view> parts = Split(text, ',');
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    if (parts.size() != 2 || !WholeValue(parts[0], x) || !WholeValue(parts[1], y)) {
        fault = "'" + text + "' is not a cell X,Y of two whole numbers";
        return std::nullopt;
    }
    if (x >= FieldSize || y >= FieldSize) {
        fault = "'" + text + "' lies outside the field: X and Y run 0.." +
                std::to_string(FieldSize - 1);
        return std::nullopt;
    }
    return TCell{static_cast<int>(x), static_cast<int>(y)};
}

const CLI::Validator Cell(
    [](const std::string& value) {
        std::string fault;
        CellValue(value, fault);
        return fault;
    },
    "", "X,Y");

// Part I of K, I counted from 0, as a job array numbers its tasks.
std::optional<TShard> ShardValue(const std::string& text, std::string& fault)
{
    const std::vector<std::string_view> parts = Split(text, '/');
    TShard shard;
    if (parts.size() != 2 || !WholeValue(parts[0], shard.Index) ||
        !WholeValue(parts[1], shard.Count)) {
        fault = "'" + text + "' is not a shard I/K of two whole numbers";
        return std::nullopt;
    }
    if (shard.Count == 0 || shard.Index >= shard.Count) {
        fault = "'" + text + "': I counts from 0 and must be below K";
        return std::nullopt;
    }
    return shard;
}

const CLI::Validator SeedText(
    [](const std::string& value) {
        std::string fault;
        SeedValue(value, fault);
        return fault;
    },
    "", "S");

const CLI::Validator ShardText(
    [](const std::string& value) {
        std::string fault;
        ShardValue(value, fault);
        return fault;
    },
    "", "I/K");

// The parts of the command line, each its own group so that the merge command takes
// the ones it shares.
struct TFields
{
    // Steps, runs and seed as read; the configurations' values, given ones replace them.
    TSweep Sweep;
    // The configurations' values as given; empty where none was.
    std::vector<int> Persons;
    std::vector<TCell> Antons;
    std::vector<TCell> Bertas;
    unsigned Threads = 1;
    TShard Shard;
    std::string Csv, Summary, Plot;
    std::string Movie;
    TMovieOptions MovieOptions;
};

CLI::Option* Typed(CLI::Option* option)
{
    // Checked as soon as it is read, so the first fault reported is the first typed.
    return option->check(NotEmpty)->trigger_on_parse();
}

// A number and its inclusive range.
template <typename T> CLI::Option* Whole(CLI::Option* option, T low, T high)
{
    return Typed(option)->check(WholeNumber)->check(CLI::Range(low, high));
}

// An option that may be given again, each value adding to the sweep.
CLI::Option* Repeated(CLI::Option* option)
{
    return Typed(option)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

std::string CellText(TCell c)
{
    return std::to_string(c.X) + "," + std::to_string(c.Y);
}

void AddConfiguration(CLI::App& app, TFields& f)
{
    Repeated(app.add_option_function<std::string>(
                 "--persons",
                 [&f](const std::string& value) {
                     std::string fault;
                     for (int persons : PersonsValues(value, fault))
                         f.Persons.push_back(persons);
                 },
                 "Persons, Anton and Berta included, " + PersonsRange +
                     "; a range FROM:TO:STEP gives FROM, FROM+STEP, ... up to TO. Repeatable"))
        ->check(PersonsValue)
        ->type_name("N|FROM:TO:STEP")
        ->default_str(std::to_string(DefaultPersons));
    const auto cell = [&app](const char* name, std::vector<TCell>& cells, TCell start,
                             const std::string& text) {
        Repeated(app.add_option_function<std::string>(
                     name,
                     [&cells](const std::string& value) {
                         std::string fault;
                         cells.push_back(CellValue(value, fault).value_or(TCell{}));
                     },
                     text + " Repeatable"))
            ->check(Cell)
            ->type_name("X,Y")
            ->default_str(CellText(start));
    };
    cell("--anton", f.Antons, {DefaultAnton.X, DefaultAnton.Y},
         "Anton's start cell, where the rumour begins.");
    cell("--berta", f.Bertas, {DefaultBerta.X, DefaultBerta.Y},
         "Berta's start cell, where the denial begins.");
}

void AddRuns(CLI::App& app, TFields& f, unsigned cores)
{
    Whole(app.add_option("--steps", f.Sweep.Steps, "Steps per run"), 1, MaxSteps)
        ->type_name("S")
        ->capture_default_str();
    Whole(app.add_option("--runs", f.Sweep.Runs, "Runs of each configuration, numbered 0..R-1"),
          std::uint64_t{1}, MaxRuns)
        ->type_name("R")
        ->capture_default_str();
    // Read as the window reads its --seed.
    Typed(app.add_option_function<std::string>(
              "--seed",
              [&f](const std::string& value) {
                  std::string fault;
                  f.Sweep.Seed = SeedValue(value, fault).value_or(0);
              },
              "Seed, 0..2^64-1; run r of every configuration draws from a generator seeded "
              "from (S, r). Default: one from the clock, printed"))
        ->check(SeedText)
        ->type_name("S");
    Typed(app.add_option_function<std::string>(
              "--shard",
              [&f](const std::string& value) {
                  std::string fault;
                  f.Shard = ShardValue(value, fault).value_or(TShard{});
              },
              "Play part I of K (I from 0): K near-equal contiguous parts of the "
              "experiment's (configuration, run) pairs"))
        ->check(ShardText)
        ->type_name("I/K")
        ->default_str("0/1");
    Whole(app.add_option(
              "--threads", f.Threads,
              "Worker threads; more than the cores are capped to the cores. Same output for any"),
          1u, std::numeric_limits<unsigned>::max())
        ->type_name("T")
        ->default_str(std::to_string(cores));
}

void AddOutputs(CLI::App& app, TFields& f, bool merging)
{
    Typed(app.add_option("--csv", f.Csv,
                         "Table, one row per configuration, run and step ('-': standard "
                         "output; a name ending in .gz: gzip)"))
        ->type_name("FILE")
        ->check(FileName);
    Typed(app.add_option("--summary", f.Summary,
                         "Summary: a row per run, statistics per configuration ('-', the "
                         "default: standard output; .gz: gzip)"))
        ->type_name("FILE")
        ->check(FileName);
    Typed(app.add_option("--plot", f.Plot,
                         merging ? "Plot of the experiment, as zirpax-batch --plot draws it"
                                 : "One configuration: mean shares per step with their "
                                   "10-90 % band. A sweep of one input: that input against "
                                   "the step that reached Berta and the final shares"))
        ->type_name("FILE.svg|FILE.png")
        ->check(FileName)
        ->check(PlotName);
}

void AddMovie(CLI::App& app, TFields& f)
{
    Typed(app.add_option("--movie", f.Movie,
                         "An animated GIF of one run as the window shows its field: the start "
                         "picture, then the field after every K-th step. One configuration only"))
        ->type_name("FILE.gif")
        ->check(FileName)
        ->check(MovieName);
    Whole(app.add_option("--movie-run", f.MovieOptions.Run, "The run the movie records"),
          std::uint64_t{0}, MaxRuns - 1)
        ->type_name("R")
        ->capture_default_str();
    Whole(app.add_option("--movie-every", f.MovieOptions.Every, "A frame after every K-th step"), 1,
          MaxSteps)
        ->type_name("K")
        ->capture_default_str();
    Whole(app.add_option("--movie-delay", f.MovieOptions.DelayMs,
                         "Time between frames, in ms, a multiple of 10"),
          10, MaxMovieDelayMs)
        ->check(WholeHundredths)
        ->type_name("MS")
        ->capture_default_str();
}

std::string ExitCodes()
{
    return "Exit codes:\n"
           "  " +
           std::to_string(ExitOk) +
           "    done, every output written\n"
           "  " +
           std::to_string(ExitFailed) +
           "    a failure while working, such as a write that failed\n"
           "  " +
           std::to_string(ExitBadOptions) +
           "    a bad option, input or output file: nothing done, nothing written\n"
           "  " +
           std::to_string(ExitInterrupted) +
           "  interrupted by SIGINT (Ctrl+C)\n"
           "  " +
           std::to_string(ExitTerminated) +
           "  interrupted by SIGTERM\n"
           "Each output file is written to a temporary file in its folder and renamed over\n"
           "its name only when complete, so a run that fails or is interrupted leaves the\n"
           "files that were there as they were.\n";
}

std::string Footer()
{
    return "Order of the configurations: every combination of the --persons, --anton and\n"
           "--berta values, persons outermost, then Anton, then Berta, each in the order\n"
           "given (ranges ascending); Berta's cell changes fastest. Each configuration\n"
           "plays runs 0..R-1, and run r is the same in any sweep or shard.\n"
           "The table's columns are seed,persons,anton_x,anton_y,berta_x,berta_y,run,step,\n"
           "carriers,deniers,passive,untouched,berta_reached: the ordinary persons by state\n"
           "after the step. The summary gives per run the first step at which the rumour\n"
           "reached Berta and the final counts, then per configuration their runs, mean,\n"
           "median, p10 and p90. Each file starts with one '#' line naming the experiment.\n"
           "--movie records run --movie-run of the one configuration as the window shows\n"
           "it, pixel for pixel: the start picture, then a frame after every --movie-every\n"
           "steps, each shown --movie-delay ms, looping; the other outputs stay the same.\n"
           "zirpax-batch merge [--csv FILE] [--summary FILE] [--plot FILE] TABLE... turns\n"
           "the tables of the shards (plain or .gz, any order) into the outputs of one\n"
           "process; see zirpax-batch merge --help.\n" +
           ExitCodes() +
           "Example: zirpax-batch --runs 200 --seed 2026 --persons 200:5000:200 "
           "--summary summary.csv --plot plot.svg";
}

template <typename T>
void RefuseRepeats(const std::vector<T>& values, const char* option, std::string (*text)(const T&))
{
    for (std::size_t i = 0; i < values.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (values[i] == values[j])
                throw EOptionError(std::string(option) + ": " + text(values[i]) +
                                   " is given twice");
}

void TakeOutputs(CLI::App& app, const TFields& f, TOutputPaths& o)
{
    o.CsvPath = f.Csv;
    o.SummaryPath = f.Summary;
    o.PlotPath = f.Plot;
    for (const CLI::Option* option : app.parse_order()) {
        const std::string name = option->get_name();
        const bool output = name == "--csv" || name == "--summary" || name == "--plot";
        if (output && std::ranges::find(o.OutputsTyped, name) == o.OutputsTyped.end())
            o.OutputsTyped.push_back(name);
    }
    if (o.OutputsTyped.empty()) {
        o.SummaryPath = "-";
        o.OutputsTyped.push_back("--summary");
    }
}

void CheckMovie(const CLI::App& app, const TFields& f, TBatchOptions& o)
{
    for (const char* name : {"--movie-run", "--movie-every", "--movie-delay"})
        if (f.Movie.empty() && app.count(name) > 0)
            throw EOptionError(std::string(name) + ": only with --movie FILE.gif");
    if (f.Movie.empty())
        return;
    o.MoviePath = f.Movie;
    o.Movie = f.MovieOptions;
    if (o.Sweep.Configurations() > 1)
        throw EOptionError("--movie: records one run of one configuration, and this sweep has " +
                           std::to_string(o.Sweep.Configurations()) +
                           "; give one value each to --persons, --anton and --berta");
    if (o.Movie.Run >= o.Sweep.Runs)
        throw EOptionError("--movie-run: run " + std::to_string(o.Movie.Run) +
                           " is not one of the runs 0.." + std::to_string(o.Sweep.Runs - 1));
}

TBatchOptions Check(CLI::App& app, const TFields& f, unsigned cores)
{
    TBatchOptions o;
    TSweep& s = o.Sweep;
    s = f.Sweep;
    if (!f.Persons.empty())
        s.Persons = f.Persons;
    if (!f.Antons.empty())
        s.Antons = f.Antons;
    if (!f.Bertas.empty())
        s.Bertas = f.Bertas;
    RefuseRepeats<int>(s.Persons, "--persons", [](const int& n) { return std::to_string(n); });
    RefuseRepeats<TCell>(s.Antons, "--anton", [](const TCell& c) { return CellText(c); });
    RefuseRepeats<TCell>(s.Bertas, "--berta", [](const TCell& c) { return CellText(c); });
    if (s.Runs > std::numeric_limits<std::uint64_t>::max() / s.Configurations())
        throw EOptionError("--runs: " + std::to_string(s.Runs) + " runs of " +
                           std::to_string(s.Configurations()) +
                           " configurations are more than can be counted");
    o.SeedGiven = app.count("--seed") > 0;
    o.Shard = f.Shard;
    o.ShardGiven = app.count("--shard") > 0;
    o.Threads = app.count("--threads") > 0 ? std::min(f.Threads, cores) : cores;
    TakeOutputs(app, f, o);
    if (!o.PlotPath.empty())
        if (const std::optional<std::string> why = WhyNoPlot(s))
            throw EOptionError("--plot: " + *why);
    CheckMovie(app, f, o);
    return o;
}

// Runs CLI11 and turns its faults into one line each.
bool Parse(CLI::App& app, int argc, const char* const* argv)
{
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return false;
    } catch (const CLI::ExtrasError&) {
        // CLI11 2.1 lists the stray arguments backwards; they are named as typed.
        std::string stray;
        for (const std::string& argument : app.remaining())
            stray += (stray.empty() ? "" : " ") + argument;
        throw EOptionError("not expected: " + stray);
    } catch (const CLI::ParseError& e) {
        throw EOptionError(e.what());
    }
    return true;
}

// An option that takes one value is given once; the sweep's may be given again.
void RefuseRepeatedOptions(const CLI::App& app, int argc, const char* const* argv)
{
    std::vector<std::string_view> seen;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const std::string_view name = argument.substr(0, argument.find('='));
        if (!name.starts_with("--") || !app.get_option_no_throw(std::string(name)) ||
            name == "--persons" || name == "--anton" || name == "--berta")
            continue;
        if (std::ranges::find(seen, name) != seen.end())
            throw EOptionError(std::string(name) + ": given more than once");
        seen.push_back(name);
    }
}

} // namespace

std::optional<std::string> WhyNoPlot(const TSweep& sweep)
{
    if (sweep.Axis() != TSweepAxis::Several)
        return std::nullopt;
    return "no plot for a sweep in which more than one of --persons, --anton and --berta "
           "takes several values (" +
           std::to_string(sweep.Configurations()) +
           " configurations): a plot has one input on its x axis; sweep one of them, or "
           "leave --plot out and plot the summary";
}

TCommandLine ParseCommandLine(int argc, const char* const* argv, unsigned cores)
{
    cores = std::max(cores, 1u);
    CLI::App app("Plays many runs of the Zirpax rumour simulation without the window, for\n"
                 "one configuration or every combination of several, and writes what they\n"
                 "did: a table per step, a summary and a plot.",
                 "zirpax-batch");
    app.footer(Footer());
    app.get_formatter()->column_width(34);
    TFields fields;
    fields.Threads = cores;
    AddConfiguration(app, fields);
    AddRuns(app, fields, cores);
    AddOutputs(app, fields, false);
    AddMovie(app, fields);
    if (!Parse(app, argc, argv))
        return {std::nullopt, app.help()};
    RefuseRepeatedOptions(app, argc, argv);
    return {Check(app, fields, cores), {}};
}

TMergeCommandLine ParseMergeCommandLine(int argc, const char* const* argv)
{
    CLI::App app("Merges the tables of an experiment's shards, plain or gzip, given in any\n"
                 "order, into the table, summary and plot that one process playing the\n"
                 "whole experiment writes, byte for byte. Checks first that they are one\n"
                 "experiment with every (configuration, run) once and all its steps.",
                 "zirpax-batch merge");
    app.footer(ExitCodes() + "Example: zirpax-batch merge --csv table.csv.gz --summary "
                             "summary.csv --plot plot.svg part-*.csv.gz");
    app.get_formatter()->column_width(34);
    TFields fields;
    AddOutputs(app, fields, true);
    TMergeOptions o;
    app.add_option("TABLE", o.Tables, "Tables written with --csv by zirpax-batch")
        ->check(NotEmpty)
        ->required()
        ->type_name("TABLE");
    if (!Parse(app, argc, argv))
        return {std::nullopt, app.help()};
    RefuseRepeatedOptions(app, argc, argv);
    TakeOutputs(app, fields, o);
    return {o, {}};
}

} // namespace zirpax::batch
