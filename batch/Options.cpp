#include "Options.h"

#include "BatchProgram.h"
#include "Plot.h"
#include "simulation/Defaults.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

#include <CLI/CLI.hpp>

namespace zirpax::batch {

namespace {

using TCell = std::pair<int, int>;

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

const CLI::Validator PlotName(
    [](const std::string& value) {
        return PlotFormatOf(value) == TPlotFormat::Unknown
                   ? "'" + value + "' does not end in .svg or .png"
                   : std::string();
    },
    "", "PLOT NAME");

// The parts of the command line, each its own group so that later commands (a merge of
// shard tables, say) can take the ones they share.
struct TFields
{
    int Persons = DefaultPersons;
    TCell Anton{DefaultAnton.X, DefaultAnton.Y};
    TCell Berta{DefaultBerta.X, DefaultBerta.Y};
    int Steps = 1000;
    std::uint64_t Runs = 100;
    std::uint64_t Seed = 0;
    unsigned Threads = 1;
    std::uint64_t FirstRun = 0;
    std::uint64_t RunCount = 0;
    std::string Csv, Summary, Plot;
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

void AddConfiguration(CLI::App& app, TFields& f)
{
    const CLI::Range cell(0, FieldSize - 1);
    Whole(app.add_option("--persons", f.Persons, "Persons, Anton and Berta included"), MinPersons,
          MaxPersons)
        ->type_name("N")
        ->capture_default_str();
    Typed(app.add_option("--anton", f.Anton, "Anton's start cell, where the rumour begins"))
        ->type_name("X,Y")
        ->delimiter(',')
        ->check(WholeNumber)
        ->check(cell)
        ->default_str(std::to_string(DefaultAnton.X) + "," + std::to_string(DefaultAnton.Y));
    Typed(app.add_option("--berta", f.Berta, "Berta's start cell, where the denial begins"))
        ->type_name("X,Y")
        ->delimiter(',')
        ->check(WholeNumber)
        ->check(cell)
        ->default_str(std::to_string(DefaultBerta.X) + "," + std::to_string(DefaultBerta.Y));
}

void AddRuns(CLI::App& app, TFields& f, unsigned cores)
{
    Whole(app.add_option("--steps", f.Steps, "Steps per run"), 1, MaxSteps)
        ->type_name("S")
        ->capture_default_str();
    Whole(app.add_option("--runs", f.Runs, "Runs in the whole experiment, numbered 0..R-1"),
          std::uint64_t{1}, MaxRuns)
        ->type_name("R")
        ->capture_default_str();
    Whole(app.add_option("--seed", f.Seed,
                         "Seed; run r draws from a generator seeded from (S, r). Default: "
                         "one from the clock, printed"),
          std::uint64_t{0}, std::numeric_limits<std::uint64_t>::max())
        ->type_name("S");
    Whole(app.add_option(
              "--threads", f.Threads,
              "Worker threads; more than the cores are capped to the cores. Same output for any"),
          1u, std::numeric_limits<unsigned>::max())
        ->type_name("T")
        ->default_str(std::to_string(cores));
    Whole(app.add_option("--first-run", f.FirstRun,
                         "First run to play, for splitting an experiment over machines"),
          std::uint64_t{0}, MaxRuns - 1)
        ->type_name("K")
        ->capture_default_str();
    Whole(app.add_option("--run-count", f.RunCount,
                         "Runs to play from the first, K..K+M-1 (default: the rest)"),
          std::uint64_t{1}, MaxRuns)
        ->type_name("M");
}

void AddOutputs(CLI::App& app, TFields& f)
{
    Typed(app.add_option("--csv", f.Csv, "Table, one row per run and step ('-': standard output)"))
        ->type_name("FILE")
        ->check(FileName);
    Typed(app.add_option("--summary", f.Summary,
                         "Summary of every run and statistics ('-', the default: standard output)"))
        ->type_name("FILE")
        ->check(FileName);
    Typed(app.add_option("--plot", f.Plot, "Mean shares per step with their 10-90 % band"))
        ->type_name("FILE.svg|FILE.png")
        ->check(FileName)
        ->check(PlotName);
}

std::string Footer()
{
    return "The table's columns are seed,run,step,carriers,deniers,passive,untouched,\n"
           "berta_reached: the ordinary persons by state after the step. The summary gives\n"
           "per run the first step at which the rumour reached Berta and the final counts,\n"
           "then their mean, median, p10 and p90. Shards of consecutive runs (--first-run,\n"
           "--run-count) concatenate into the table of the whole experiment.\n"
           "Exit codes:\n"
           "  " +
           std::to_string(ExitOk) +
           "    done, every output written\n"
           "  " +
           std::to_string(ExitFailed) +
           "    a failure while working, such as a write that failed\n"
           "  " +
           std::to_string(ExitBadOptions) +
           "    a bad option or output file: nothing done, nothing written\n"
           "  " +
           std::to_string(ExitInterrupted) +
           "  interrupted by SIGINT (Ctrl+C)\n"
           "  " +
           std::to_string(ExitTerminated) +
           "  interrupted by SIGTERM\n"
           "Each output file is written to a temporary file in its folder and renamed over\n"
           "its name only when complete, so a run that fails or is interrupted leaves the\n"
           "files that were there as they were.\n"
           "Example: zirpax-batch --runs 1000 --seed 2026 --summary summary.txt --plot plot.svg";
}

TBatchOptions Check(CLI::App& app, const TFields& f, unsigned cores)
{
    TBatchOptions o;
    TExperiment& e = o.Experiment;
    e.Persons = f.Persons;
    std::tie(e.AntonX, e.AntonY) = f.Anton;
    std::tie(e.BertaX, e.BertaY) = f.Berta;
    e.Steps = f.Steps;
    o.Runs = f.Runs;
    o.SeedGiven = app.count("--seed") > 0;
    e.Seed = f.Seed;
    o.Threads = app.count("--threads") > 0 ? std::min(f.Threads, cores) : cores;
    if (f.FirstRun >= o.Runs)
        throw EOptionError("--first-run: " + std::to_string(f.FirstRun) + " is not a run of 0.." +
                           std::to_string(o.Runs - 1));
    o.FirstRun = f.FirstRun;
    const std::uint64_t left = o.Runs - o.FirstRun;
    if (app.count("--run-count") > 0 && f.RunCount > left)
        throw EOptionError("--run-count: " + std::to_string(f.RunCount) + " runs from run " +
                           std::to_string(o.FirstRun) + " pass the last run " +
                           std::to_string(o.Runs - 1));
    o.RunCount = app.count("--run-count") > 0 ? f.RunCount : left;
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
    return o;
}

} // namespace

std::string Describe(const TBatchOptions& o)
{
    const TExperiment& e = o.Experiment;
    return std::to_string(e.Persons) + " persons, Anton at " + std::to_string(e.AntonX) + "," +
           std::to_string(e.AntonY) + ", Berta at " + std::to_string(e.BertaX) + "," +
           std::to_string(e.BertaY) + ", " + std::to_string(e.Steps) + " steps, runs " +
           std::to_string(o.FirstRun) + ".." + std::to_string(o.FirstRun + o.RunCount - 1) +
           " of " + std::to_string(o.Runs) + ", seed " + std::to_string(e.Seed);
}

TCommandLine ParseCommandLine(int argc, const char* const* argv, unsigned cores)
{
    cores = std::max(cores, 1u);
    CLI::App app("Plays many runs of the Zirpax rumour simulation without the window and\n"
                 "writes what they did: a table per step, a summary and a plot.",
                 "zirpax-batch");
    app.footer(Footer());
    app.get_formatter()->column_width(34);
    TFields fields;
    fields.Threads = cores;
    AddConfiguration(app, fields);
    AddRuns(app, fields, cores);
    AddOutputs(app, fields);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return {std::nullopt, app.help()};
    } catch (const CLI::ExtrasError&) {
        // CLI11 2.1 lists the stray arguments backwards; they are named as typed.
        std::string stray;
        for (const std::string& argument : app.remaining())
            stray += (stray.empty() ? "" : " ") + argument;
        throw EOptionError("not expected: " + stray);
    } catch (const CLI::ParseError& e) {
        throw EOptionError(e.what());
    }
    // Each value is given once for now; a later sweep over several gives them meaning.
    std::vector<std::string_view> seen;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const std::string_view name = argument.substr(0, argument.find('='));
        if (!name.starts_with("--") || !app.get_option_no_throw(std::string(name)))
            continue;
        if (std::ranges::find(seen, name) != seen.end())
            throw EOptionError(std::string(name) + ": given more than once");
        seen.push_back(name);
    }
    return {Check(app, fields, cores), {}};
}

} // namespace zirpax::batch
