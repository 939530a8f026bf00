#include "Options.h"

#include "Plot.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <sys/stat.h>
#include <system_error>
#include <tuple>
#include <vector>

#include <CLI/CLI.hpp>

namespace zirpax::batch {

namespace {

std::string Expected(std::string_view option, const std::string& what, std::string_view got)
{
    return std::string(option) + ": expected " + what + ", got '" + std::string(got) + "'";
}

// The text of every option as typed, before it is checked; the defaults are those of
// the window.
struct TRawOptions
{
    std::string Persons = "1800";
    std::string Anton = "0,0";
    std::string Berta = "59,59";
    std::string Steps = "1000";
    std::string Runs = "100";
    std::string Seed;
    std::string Threads;
    std::string FirstRun;
    std::string RunCount;
    std::string Csv;
    std::string Summary;
    std::string Plot;
    // An empty file name must not pass for a missing option.
    bool CsvGiven = false;
    bool SummaryGiven = false;
    bool PlotGiven = false;
};

// Breaks a description into lines of at most `width` characters; the help indents
// every line under its option.
std::string Wrap(std::string_view text, std::size_t width = 68)
{
    std::string out;
    std::size_t lineLength = 0;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        if (lineLength > 0 && lineLength + 1 + word.size() > width) {
            out += '\n';
            lineLength = 0;
        } else if (lineLength > 0) {
            out += ' ';
            ++lineLength;
        }
        out += word;
        lineLength += word.size();
        text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
    }
    return out;
}

void AddOptions(CLI::App& app, TRawOptions& raw)
{
    app.add_option("--persons", raw.Persons,
                   Wrap("Number of persons N, Anton and Berta included: 2..5000 (default 1800)"))
        ->type_name("N");
    app.add_option(
           "--anton", raw.Anton,
           Wrap("Anton's start cell, where the rumour begins: X,Y each 0..59 (default 0,0)"))
        ->type_name("X,Y");
    app.add_option(
           "--berta", raw.Berta,
           Wrap("Berta's start cell, where the denial begins: X,Y each 0..59 (default 59,59)"))
        ->type_name("X,Y");
    app.add_option("--steps", raw.Steps, Wrap("Steps per run: 1..65535 (default 1000)"))
        ->type_name("S");
    app.add_option("--runs", raw.Runs,
                   Wrap("Runs in the whole experiment, numbered 0..R-1 (default 100)"))
        ->type_name("R");
    app.add_option("--seed", raw.Seed,
                   Wrap("Seed of the experiment, 0..18446744073709551615: run r draws from a "
                        "generator seeded from (S, r) and re-seeded from (S, r, step), so the "
                        "same seed repeats every run exactly. Without it a seed is taken from "
                        "the clock, printed on standard error and written into every output"))
        ->type_name("S");
    app.add_option("--threads", raw.Threads,
                   Wrap("Worker threads: 1..1024 (default: all cores). The output is the same "
                        "byte for byte whatever the number"))
        ->type_name("T");
    app.add_option("--first-run", raw.FirstRun,
                   Wrap("First run to play, for splitting the experiment over machines: "
                        "0..R-1 (default 0)"))
        ->type_name("K");
    app.add_option("--run-count", raw.RunCount,
                   Wrap("How many runs to play from the first: runs K..K+M-1 (default: the rest, "
                        "R-K). The tables of consecutive shards, concatenated in order, equal "
                        "those of one whole run; only the shard with run 0 writes the table's "
                        "header row"))
        ->type_name("M");
    app.add_option("--csv", raw.Csv,
                   Wrap("Write one row per run and step to FILE ('-' for standard output): "
                        "seed,run,step,carriers,deniers,passive,untouched,berta_reached, the "
                        "counts of ordinary persons by state after the step"))
        ->type_name("FILE");
    app.add_option("--summary", raw.Summary,
                   Wrap("Write per run the first step at which the rumour reached Berta (empty "
                        "if never) and the final counts, then mean, median, 10th and 90th "
                        "percentile of each to FILE ('-' for standard output). Without any "
                        "output option the summary goes to standard output"))
        ->type_name("FILE");
    app.add_option("--plot", raw.Plot,
                   Wrap("Draw the mean share of carriers and of deniers per step with their "
                        "10-90 % band into FILE.svg or FILE.png"))
        ->type_name("FILE");
}

// Two outputs into one file would garble each other; a device such as /dev/null may
// take any number of them.
bool Clash(const std::string& a, const std::string& b)
{
    if (a.empty() || a != b)
        return false;
    struct stat info
    {
    };
    return a == "-" || ::stat(a.c_str(), &info) != 0 || !S_ISCHR(info.st_mode);
}

void CheckOutputs(const TRawOptions& raw, TBatchOptions& o, bool pngAvailable)
{
    const std::array<std::tuple<bool, const std::string&, const char*>, 3> given{{
        {raw.CsvGiven, raw.Csv, "--csv"},
        {raw.SummaryGiven, raw.Summary, "--summary"},
        {raw.PlotGiven, raw.Plot, "--plot"},
    }};
    for (const auto& [isGiven, path, option] : given)
        if (isGiven && path.empty())
            throw EOptionError(Expected(option, "a file name or '-'", path));
    if (!o.PlotPath.empty()) {
        const TPlotFormat format = PlotFormatOf(o.PlotPath);
        if (format == TPlotFormat::Unknown)
            throw EOptionError(
                Expected("--plot", "a file name ending in .svg or .png", o.PlotPath));
        if (format == TPlotFormat::Png && !pngAvailable)
            throw EOptionError("--plot: this build writes no PNG pictures; use a .svg file name");
    }
    if (Clash(o.CsvPath, o.SummaryPath))
        throw EOptionError("--summary: '" + o.SummaryPath + "' is already the --csv output");
    if (Clash(o.PlotPath, o.CsvPath) || Clash(o.PlotPath, o.SummaryPath))
        throw EOptionError("--plot: '" + o.PlotPath + "' is already another output");
    if (o.CsvPath.empty() && o.SummaryPath.empty() && o.PlotPath.empty())
        o.SummaryPath = "-";
}

TBatchOptions Check(const TRawOptions& raw, unsigned cores, bool pngAvailable)
{
    TBatchOptions o;
    TExperiment& e = o.Experiment;
    e.Persons = static_cast<int>(ParseWhole(raw.Persons, "--persons", 2, MaxPersons));
    std::tie(e.AntonX, e.AntonY) = ParseCell(raw.Anton, "--anton");
    std::tie(e.BertaX, e.BertaY) = ParseCell(raw.Berta, "--berta");
    e.Steps = static_cast<int>(ParseWhole(raw.Steps, "--steps", 1, MaxSteps));
    o.Runs = ParseWhole(raw.Runs, "--runs", 1, MaxRuns);
    o.SeedGiven = !raw.Seed.empty();
    if (o.SeedGiven)
        e.Seed = ParseWhole(raw.Seed, "--seed", 0, UINT64_MAX);
    o.Threads = raw.Threads.empty()
                    ? std::clamp(cores, 1u, MaxThreads)
                    : static_cast<unsigned>(ParseWhole(raw.Threads, "--threads", 1, MaxThreads));
    o.FirstRun = raw.FirstRun.empty() ? 0 : ParseWhole(raw.FirstRun, "--first-run", 0, o.Runs - 1);
    const std::uint64_t left = o.Runs - o.FirstRun;
    o.RunCount = raw.RunCount.empty() ? left : ParseWhole(raw.RunCount, "--run-count", 1, left);
    o.CsvPath = raw.Csv;
    o.SummaryPath = raw.Summary;
    o.PlotPath = raw.Plot;
    CheckOutputs(raw, o, pngAvailable);
    return o;
}

} // namespace

std::uint64_t ParseWhole(std::string_view text, std::string_view option, std::uint64_t low,
                         std::uint64_t high)
{
    const std::string range =
        "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    // Digits only: no sign, no spaces, no hexadecimal, nothing after the number.
    const bool digits = !text.empty() && std::all_of(text.begin(), text.end(),
                                                     [](char c) { return c >= '0' && c <= '9'; });
    // A number too large for 64 bits is refused by from_chars, not wrapped.
    const bool read = digits && std::from_chars(text.data(), end, value).ec == std::errc{};
    if (!read || value < low || value > high)
        throw EOptionError(Expected(option, range, text));
    return value;
}

std::pair<int, int> ParseCell(std::string_view text, std::string_view option)
{
    const std::string what = "X,Y with whole numbers from 0 to " + std::to_string(FieldSize - 1);
    const auto part = [&](std::string_view number) {
        try {
            return static_cast<int>(ParseWhole(number, option, 0, FieldSize - 1));
        } catch (const EOptionError&) {
            throw EOptionError(Expected(option, what, text));
        }
    };
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos)
        throw EOptionError(Expected(option, what, text));
    return {part(text.substr(0, comma)), part(text.substr(comma + 1))};
}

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
    CLI::App app(Wrap("Plays many runs of the Zirpax rumour simulation without the window and "
                      "writes what they did: a table per step, a summary and a plot.",
                      98),
                 "zirpax-batch");
    app.footer(Wrap("Exit codes: 0 done; 1 a failure while working, such as a write that "
                    "failed (partly written files are removed); 2 a bad option, nothing done.",
                    98) +
               "\nExample: zirpax-batch --runs 1000 --seed 2026 --summary summary.txt "
               "--plot plot.svg");
    TRawOptions raw;
    AddOptions(app, raw);
    try {
        // CLI11 wants non-const strings; it only reads them.
        std::vector<std::string> args(argv + 1, argv + argc);
        std::reverse(args.begin(), args.end());
        app.parse(args);
        raw.CsvGiven = app.count("--csv") > 0;
        raw.SummaryGiven = app.count("--summary") > 0;
        raw.PlotGiven = app.count("--plot") > 0;
    } catch (const CLI::CallForHelp&) {
        return {std::nullopt, app.help()};
    } catch (const CLI::ParseError& e) {
        throw EOptionError(e.what());
    }
    return {Check(raw, cores, PngAvailable()), {}};
}

} // namespace zirpax::batch
