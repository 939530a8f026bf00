#include "ExperimentText.h"

#include "Statistics.h"
#include "runtime/Decimal.h"
#include "runtime/Quoted.h"
#include "runtime/SeedText.h"
#include "sensitivity/LatinHypercube.h"

#include <algorithm>
#include <array>
#include <limits>

namespace zirpax::experiment {

namespace {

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

std::string Range(std::uint64_t low, std::uint64_t high)
{
    return std::to_string(low) + ".." + std::to_string(high);
}

constexpr std::uint64_t PersonsSpan = MaxPersons - MinPersons;
// The most points of a Latin hypercube, and base rows of a Sobol design.
constexpr std::uint64_t MaxDesignN = sensitivity::MaxLatinHypercubePoints;

} // namespace

std::uint64_t ReadWhole(std::string_view text, std::uint64_t low, std::uint64_t high)
{
    std::uint64_t value = 0;
    switch (ReadDecimal(text, value)) {
    case TDecimalFault::None:
        if (value < low || value > high)
            throw EValueFault(std::to_string(value) + " is not in " + Range(low, high));
        return value;
    case TDecimalFault::Empty:
        throw EValueFault("empty value");
    case TDecimalFault::NotWhole:
        throw EValueFault(Quoted(text) + " is not a whole number");
    case TDecimalFault::TooLarge:
        break;
    }
    throw EValueFault(Quoted(text) + " is not in " + Range(low, high));
}

std::vector<int> ReadPersons(std::string_view text)
{
    if (text.empty())
        throw EValueFault("empty value");
    const std::vector<std::string_view> parts = Split(text, ':');
    if (parts.size() != 1 && parts.size() != 3)
        throw EValueFault(Quoted(text) + " is neither a number N nor a range FROM:TO:STEP");
    const std::string in = parts.size() > 1 ? " in " + Quoted(text) : "";
    std::array<std::uint64_t, 3> n{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        switch (ReadDecimal(parts[i], n[i])) {
        case TDecimalFault::None:
            break;
        case TDecimalFault::TooLarge:
            n[i] = std::numeric_limits<std::uint64_t>::max(); // beyond every limit below
            break;
        default:
            throw EValueFault(Quoted(parts[i]) + in + " is not a whole number");
        }
    }
    for (std::size_t i = 0; i < std::min<std::size_t>(parts.size(), 2); ++i)
        if (n[i] < MinPersons || n[i] > MaxPersons)
            throw EValueFault(std::string(parts[i]) + in + " is not in " +
                              Range(MinPersons, MaxPersons));
    if (parts.size() == 1)
        return {static_cast<int>(n[0])};
    if (n[0] > n[1])
        throw EValueFault("range " + Quoted(text) + " runs backwards: FROM is above TO");
    if (n[2] == 0)
        throw EValueFault("range " + Quoted(text) + " has STEP 0");
    // A wider step would run past every number of persons, or past 2^64 and round again.
    if (n[2] > PersonsSpan)
        throw EValueFault("range " + Quoted(text) + " has a STEP above " +
                          std::to_string(PersonsSpan) + ", the widest range of persons");
    std::vector<int> values;
    for (std::uint64_t v = n[0]; v <= n[1]; v += n[2])
        values.push_back(static_cast<int>(v));
    return values;
}

TCellPosition ReadCell(std::string_view text)
{
    if (text.empty())
        throw EValueFault("empty value");
    const std::vector<std::string_view> parts = Split(text, ',');
    std::array<std::uint64_t, 2> xy{};
    if (parts.size() != 2)
        throw EValueFault(Quoted(text) + " is not a cell X,Y of two whole numbers");
    for (std::size_t i = 0; i < 2; ++i) {
        const TDecimalFault fault = ReadDecimal(parts[i], xy[i]);
        if (fault != TDecimalFault::None && fault != TDecimalFault::TooLarge)
            throw EValueFault(Quoted(text) + " is not a cell X,Y of two whole numbers");
        if (fault == TDecimalFault::TooLarge || xy[i] >= FieldSize)
            throw EValueFault(Quoted(text) + " lies outside the field: X and Y run " +
                              Range(0, FieldSize - 1));
    }
    return {static_cast<int>(xy[0]), static_cast<int>(xy[1])};
}

std::vector<int> ReadPersonsRange(std::string_view text)
{
    const std::vector<std::string_view> parts = Split(text, ':');
    if (parts.size() != 2)
        return ReadPersons(text); // N, or FROM:TO:STEP, which CheckExperiment refuses
    const int low = ReadPersons(parts[0]).front();
    const int high = ReadPersons(parts[1]).front();
    if (low > high)
        throw EValueFault("range " + Quoted(text) + " runs backwards: FROM is above TO");
    if (low == high)
        return {low};
    return {low, high};
}

std::vector<TCellPosition> ReadCellRange(std::string_view text)
{
    const std::vector<std::string_view> parts = Split(text, ':');
    if (parts.size() == 1)
        return {ReadCell(text)};
    if (parts.size() != 2)
        throw EValueFault(Quoted(text) +
                          " is neither a cell X,Y nor a rectangle X1,Y1:X2,Y2 of cells");
    const TCellPosition low = ReadCell(parts[0]);
    const TCellPosition high = ReadCell(parts[1]);
    if (low.X > high.X || low.Y > high.Y)
        throw EValueFault("rectangle " + Quoted(text) +
                          " runs backwards: give the low corner X1,Y1 first, X1 <= X2 and "
                          "Y1 <= Y2");
    if (low == high)
        return {low};
    return {low, high};
}

sensitivity::TDesign ReadDesign(std::string_view text)
{
    if (text.empty())
        throw EValueFault("empty value");
    const std::size_t colon = text.find(':');
    const std::string_view kind = text.substr(0, colon);
    if (colon == std::string_view::npos || (kind != "lhs" && kind != "sobol"))
        throw EValueFault(Quoted(text) + " is not a design lhs:N or sobol:N");
    const bool sobol = kind == "sobol";
    // Sobol indices need two base rows; a Latin hypercube is bounded by the library.
    const std::uint64_t n = ReadWhole(text.substr(colon + 1), sobol ? 2 : 1, MaxDesignN);
    return {sobol ? sensitivity::TDesignKind::Sobol : sensitivity::TDesignKind::LatinHypercube,
            static_cast<std::size_t>(n)};
}

TPrecision ReadPrecision(std::string_view text)
{
    if (text.empty())
        throw EValueFault("empty value");
    const std::size_t colon = text.find(':');
    const std::string_view outcome = text.substr(0, colon);
    const auto column = std::ranges::find(OutcomeColumns, outcome);
    if (colon == std::string_view::npos || column == OutcomeColumns.end() || text.back() != '%')
        throw EValueFault(Quoted(text) +
                          " is not OUTCOME:P% with OUTCOME a column of the summary and P a "
                          "whole percent");
    const std::uint64_t percent =
        ReadWhole(text.substr(colon + 1, text.size() - colon - 2), 1, 100);
    return {static_cast<std::size_t>(column - OutcomeColumns.begin()), percent};
}

std::string DesignText(const sensitivity::TDesign& design)
{
    return (design.Kind == sensitivity::TDesignKind::Sobol ? "sobol:" : "lhs:") +
           std::to_string(design.N);
}

TShard ReadShard(std::string_view text)
{
    if (text.empty())
        throw EValueFault("empty value");
    const std::vector<std::string_view> parts = Split(text, '/');
    TShard shard;
    if (parts.size() != 2)
        throw EValueFault(Quoted(text) + " is not a shard I/K of two whole numbers");
    for (auto [part, value] : {std::pair{parts[0], &shard.Index}, {parts[1], &shard.Count}}) {
        const TDecimalFault fault = ReadDecimal(part, *value);
        if (fault == TDecimalFault::TooLarge)
            throw EValueFault(Quoted(text) + ": I and K run to " +
                              std::to_string(std::numeric_limits<std::uint64_t>::max()));
        if (fault != TDecimalFault::None)
            throw EValueFault(Quoted(text) + " is not a shard I/K of two whole numbers");
    }
    if (shard.Count == 0 || shard.Index >= shard.Count)
        throw EValueFault(Quoted(text) + ": I counts from 0 and must be below K");
    return shard;
}

std::uint64_t ReadSeed(std::string_view text)
{
    std::string fault;
    const std::optional<std::uint64_t> seed = SeedValue(text, fault);
    if (!seed)
        throw EValueFault(fault);
    return *seed;
}

namespace {

constexpr std::array<std::string_view, 13> Options{
    "--precision", "--max-runs", "--seed",  "--steps",     "--runs",  "--persons", "--anton",
    "--berta",     "--design",   "--shard", "--stop-when", "--every", "--final"};

} // namespace

bool IsExperimentOption(std::string_view name)
{
    return std::ranges::find(Options, name) != Options.end();
}

bool IsRepeatable(std::string_view name)
{
    return name == "--persons" || name == "--anton" || name == "--berta" || name == "--stop-when";
}

bool IsFlag(std::string_view name)
{
    return name == "--final";
}

void ReadExperimentOption(TExperimentText& text, std::string_view name, std::string_view value)
{
    TExperiment& e = text.Experiment;
    const bool first = std::ranges::find(text.Given, name) == text.Given.end();
    if (name == "--seed") {
        e.Seed = ReadSeed(value);
        text.SeedGiven = true;
    } else if (name == "--steps") {
        e.Steps = static_cast<int>(ReadWhole(value, 1, MaxSteps));
    } else if (name == "--runs") {
        text.RunsAuto = value == "auto";
        if (!text.RunsAuto)
            e.Runs = ReadWhole(value, 1, MaxRuns);
    } else if (name == "--max-runs") {
        text.MaxRuns = ReadWhole(value, PrecisionBlock, MaxRuns);
    } else if (name == "--precision") {
        e.Precision = ReadPrecision(value);
    } else if (name == "--persons") {
        // FROM:TO, two parts, is a design's range; N or FROM:TO:STEP a sweep's values.
        const bool range = std::ranges::count(value, ':') == 1;
        const std::vector<int> persons = range ? ReadPersonsRange(value) : ReadPersons(value);
        if (first)
            e.Persons.clear();
        e.Persons.insert(e.Persons.end(), persons.begin(), persons.end());
        if (range && persons.size() == 2) // a range of one value is that value
            text.Ranged.emplace_back(name);
    } else if (name == "--anton" || name == "--berta") {
        const std::vector<TCellPosition> range = ReadCellRange(value);
        std::vector<TCellPosition>& cells = name == "--anton" ? e.Antons : e.Bertas;
        if (first)
            cells.clear();
        cells.insert(cells.end(), range.begin(), range.end());
        if (range.size() == 2)
            text.Ranged.emplace_back(name);
    } else if (name == "--design") {
        e.Design = ReadDesign(value);
    } else if (name == "--shard") {
        text.Shard = ReadShard(value);
    } else if (name == "--stop-when") {
        e.StopWhen.push_back(ReadStopCondition(value));
    } else if (name == "--every") {
        e.Measure.Every = static_cast<int>(ReadWhole(value, 1, MaxSteps));
    } else if (name == "--final") {
        e.Measure.Final = true;
    } else {
        throw EValueFault("not an option of an experiment");
    }
    if (first)
        text.Given.emplace_back(name);
}

namespace {

template <typename T, typename F>
void RefuseRepeats(const std::vector<T>& values, const char* option, F text)
{
    for (std::size_t i = 0; i < values.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (values[i] == values[j])
                throw EExperimentFault(std::string(option) + ": " + text(values[i]) +
                                       " is given twice");
}

} // namespace

void CheckExperiment(const TExperimentText& text)
{
    const TExperiment& e = text.Experiment;
    if (!e.Design && !text.Ranged.empty())
        throw EExperimentFault(text.Ranged.front() + ": " +
                               (text.Ranged.front() == "--persons"
                                    ? "a range FROM:TO without STEP"
                                    : "a rectangle X1,Y1:X2,Y2 of cells") +
                               " is for a design; give --design lhs:N or sobol:N, or list "
                               "the values" +
                               (text.Ranged.front() == "--persons" ? " as FROM:TO:STEP" : ""));
    if (text.RunsAuto != e.Precision.has_value())
        throw EExperimentFault(text.RunsAuto ? "--runs: auto needs --precision OUTCOME:P%"
                                             : "--precision: only with --runs auto");
    if (text.MaxRuns && !text.RunsAuto)
        throw EExperimentFault("--max-runs: only with --runs auto");
    if (e.Design) {
        // One value, a fixed input, or one range, a factor: a list would not say which.
        const auto check = [&](const char* option, std::size_t values) {
            const bool ranged = std::ranges::find(text.Ranged, option) != text.Ranged.end();
            if (values != (ranged ? 2U : 1U))
                throw EExperimentFault(std::string(option) +
                                       ": a design takes one value or one range, given once");
        };
        check("--persons", e.Persons.size());
        check("--anton", e.Antons.size());
        check("--berta", e.Bertas.size());
        if (e.Factors().empty())
            throw EExperimentFault("--design: needs a range in --persons FROM:TO, --anton "
                                   "X1,Y1:X2,Y2 or --berta X1,Y1:X2,Y2; all three are fixed");
    }
    RefuseRepeats(e.Persons, "--persons", [](int n) { return std::to_string(n); });
    RefuseRepeats(e.Antons, "--anton", CellText);
    RefuseRepeats(e.Bertas, "--berta", CellText);
    if (e.Measure.Final && e.Measure.Every != 1)
        throw EExperimentFault("--final: keeps only the last step, so not with --every");
    const std::uint64_t runs = text.RunsAuto ? text.MaxRuns.value_or(DefaultMaxRuns) : e.Runs;
    if (runs > std::numeric_limits<std::uint64_t>::max() / e.Configurations())
        throw EExperimentFault("--runs: " + std::to_string(runs) + " runs of " +
                               std::to_string(e.Configurations()) +
                               " configurations are more than can be counted");
}

std::string WriteExperimentLine(const TExperiment& e, const std::optional<TShard>& shard)
{
    std::string line = "--seed " + std::to_string(e.Seed) + " --steps " + std::to_string(e.Steps) +
                       " --runs " + (e.Precision ? "auto" : std::to_string(e.Runs));
    if (e.Precision)
        line += " --precision " + std::string(OutcomeColumns[e.Precision->Outcome]) + ":" +
                std::to_string(e.Precision->Percent) + "% --max-runs " + std::to_string(e.Runs);
    if (e.Design) {
        // A design's inputs are one value or one range each.
        line += " --design " + DesignText(*e.Design) + " --persons " +
                std::to_string(e.Persons.front());
        if (e.Persons.size() == 2)
            line += ":" + std::to_string(e.Persons.back());
        line += " --anton " + CellText(e.Antons.front());
        if (e.Antons.size() == 2)
            line += ":" + CellText(e.Antons.back());
        line += " --berta " + CellText(e.Bertas.front());
        if (e.Bertas.size() == 2)
            line += ":" + CellText(e.Bertas.back());
    } else {
        for (int persons : e.Persons)
            line += " --persons " + std::to_string(persons);
        for (const TCellPosition& anton : e.Antons)
            line += " --anton " + CellText(anton);
        for (const TCellPosition& berta : e.Bertas)
            line += " --berta " + CellText(berta);
    }
    // Only when given, so that the line of an experiment without them stays as it was.
    for (const TStopCondition& condition : e.StopWhen)
        line += " --stop-when " + StopConditionText(condition);
    if (e.Measure.Every != 1)
        line += " --every " + std::to_string(e.Measure.Every);
    if (shard)
        line += " --shard " + std::to_string(shard->Index) + "/" + std::to_string(shard->Count);
    if (e.Measure.Final)
        line += " --final";
    return line;
}

TExperimentText ReadExperimentLine(std::string_view line)
{
    TExperimentText text;
    const std::vector<std::string_view> words = Split(line, ' ');
    for (std::size_t i = 0; i < words.size(); i += 2) {
        const std::string name(words[i]);
        if (!IsExperimentOption(name))
            throw EExperimentFault("not expected: " + name);
        // The line writes its one flag last, so that every other word pairs with a value.
        if (IsFlag(name)) {
            if (i + 1 != words.size())
                throw EExperimentFault(name + ": must be the last option of the line");
            ReadExperimentOption(text, name, {});
            break;
        }
        if (i + 1 == words.size())
            throw EExperimentFault(name + ": missing value");
        if (!IsRepeatable(name) && std::ranges::find(text.Given, name) != text.Given.end())
            throw EExperimentFault(name + ": given more than once");
        try {
            ReadExperimentOption(text, name, words[i + 1]);
        } catch (const EValueFault& e) {
            throw EExperimentFault(name + ": " + e.what());
        }
    }
    if (!text.SeedGiven)
        throw EExperimentFault("--seed: missing");
    CheckExperiment(text);
    FinishExperiment(text);
    return text;
}

void FinishExperiment(TExperimentText& text)
{
    if (text.RunsAuto)
        text.Experiment.Runs = text.MaxRuns.value_or(DefaultMaxRuns);
    text.Experiment.PlaceDesign();
}

} // namespace zirpax::experiment
