/*
 * Turns the options of an experiment into a checked TExperiment, and writes an experiment back as
 * the line that plays it again. Options are collected one at a time in a TExperimentText, through
 * one table of rules that also answers what kind of option a name is. Then the points file is
 * loaded, the options are checked against each other, and last the starts are built for the seed;
 * ReadExperimentLine goes through this whole order. Writing takes the reverse path, from the
 * starts to name and value pairs and from these to one line.
 */
#include "ExperimentText.h"

#include "Statistics.h"
#include "runtime/Quoted.h"
#include "runtime/ShellWord.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <utility>

namespace zirpax::experiment {

namespace {

// How an option of an experiment is given: once with a value, again and again (each
// value adding to the experiment), or alone as a flag.
enum class TGiven
{
    Once,
    Repeatable,
    Flag
};

// Reads an option's value into the text; `first` when the option was not given before.
using TReadOption = void (*)(TExperimentText& text, std::string_view value, bool first);

struct TOptionRule
{
    std::string_view Name;
    TGiven Given;
    TReadOption Read;
};

// The first value replaces the default, later ones add to it.
template <class T> void Append(std::vector<T>& to, const std::vector<T>& values, bool first)
{
    if (first)
        to.clear();
    to.insert(to.end(), values.begin(), values.end());
}

// A sweep's N or FROM:TO:STEP, already read, as the line writes it: without leading zeros.
std::string PersonsWord(std::string_view value)
{
    std::string word;
    for (const std::string_view part : Split(value, ':')) {
        if (!word.empty())
            word.push_back(':');
        // ReadPersons has already accepted the value, so the widest limits do here. Reading and
        // writing each part drops its leading zeros: 0100:0500:050 becomes 100:500:50.
        word.append(std::to_string(ReadWhole(part, 0, std::numeric_limits<std::uint64_t>::max())));
    }
    return word;
}

void ReadPersonsOption(TExperimentText& text, std::string_view value, bool first)
{
    // FROM:TO, two parts, is a design's range; N or FROM:TO:STEP a sweep's values.
    const bool range = std::ranges::count(value, ':') == 1;
    const std::vector<int> persons = range ? ReadPersonsRange(value) : ReadPersons(value);
    Append(text.Inputs.Persons, persons, first);
    // The words go with the values that Append has just dropped, even when the new value is a
    // range and brings no word of its own.
    if (first)
        text.Inputs.PersonsTyped.clear();
    if (!range)
        text.Inputs.PersonsTyped.push_back(PersonsWord(value));
    if (range && persons.size() == 2) // a range of one value is that value
        text.Inputs.Ranged.emplace_back("--persons");
}

// The points file's name stands in the line every output begins with, and in an
// experiment file: one word there, with nothing a shell or the file's reader would cut.
void ReadPointsOption(TExperimentText& text, std::string_view value, bool)
{
    if (value.empty())
        throw EValueFault("empty value");
    // Without the cast, the bytes of a UTF-8 name would be negative where char is signed, and so
    // be refused as control characters.
    for (const char c : value)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == ' ' || c == '\'' ||
            c == '"' || c == '#')
            throw EValueFault(Quoted(value) +
                              ": a name with a space, a quote, '#' or a control character "
                              "cannot stand in the line that plays the experiment again; "
                              "rename the file");
    text.Inputs.PointsPath = std::string(value);
}

// The list to fill is a template argument rather than a parameter, so that both instantiations
// have the plain function type the table's Read holds.
template <std::vector<TCellPosition> TStartInputs::*Cells>
void ReadCellOption(TExperimentText& text, std::string_view value, bool first)
{
    const std::vector<TCellPosition> range = ReadCellRange(value);
    Append(text.Inputs.*Cells, range, first);
    if (range.size() == 2)
        text.Inputs.Ranged.emplace_back(Cells == &TStartInputs::Antons ? "--anton" : "--berta");
}

int ReadSteps(std::string_view value)
{
    return static_cast<int>(ReadWhole(value, 1, MaxSteps));
}

// In the order the line writes them; a lookup by name.
constexpr std::array<TOptionRule, 14> Rules{{
    {"--seed", TGiven::Once,
     [](TExperimentText& t, std::string_view v, bool) {
         t.Experiment.Seed = ReadSeed(v);
         t.SeedGiven = true;
     }},
    {"--steps", TGiven::Once,
     [](TExperimentText& t, std::string_view v, bool) { t.Experiment.Steps = ReadSteps(v); }},
    {"--runs", TGiven::Once,
     [](TExperimentText& t, std::string_view v, bool) {
         // Runs keeps its value under auto; RunsOf later puts the maximum in its place, so
         // --max-runs may come before or after this option.
         t.RunsAuto = v == "auto";
         if (!t.RunsAuto)
             t.Experiment.Runs = ReadWhole(v, 1, MaxRuns);
     }},
    {"--precision", TGiven::Once,
     [](TExperimentText& t, std::string_view v, bool) {
         t.Experiment.Precision = ReadPrecision(v);
     }},
    {"--max-runs", TGiven::Once,
     [](TExperimentText& t, std::string_view v, bool) {
         t.MaxRuns = ReadWhole(v, PrecisionBlock, MaxRuns);
     }},
    {"--design", TGiven::Once,
     [](TExperimentText& t, std::string_view v, bool) { t.Inputs.Design = ReadDesign(v); }},
    {"--points", TGiven::Once, ReadPointsOption},
    {"--persons", TGiven::Repeatable, ReadPersonsOption},
    {"--anton", TGiven::Repeatable, ReadCellOption<&TStartInputs::Antons>},
    {"--berta", TGiven::Repeatable, ReadCellOption<&TStartInputs::Bertas>},
    {"--stop-when", TGiven::Repeatable,
     [](TExperimentText& t, std::string_view v, bool) {
         t.Experiment.StopWhen.push_back(ReadStopCondition(v));
     }},
    {"--every", TGiven::Once,
     [](TExperimentText& t, std::string_view v, bool) {
         // The lower limit of 1 that ReadSteps sets also keeps TCadence::Keeps from dividing by
         // zero.
         t.Experiment.Measure.Every = ReadSteps(v);
     }},
    {"--shard", TGiven::Once,
     [](TExperimentText& t, std::string_view v, bool) { t.Shard = ReadShard(v); }},
    {"--final", TGiven::Flag,
     [](TExperimentText& t, std::string_view, bool) { t.Experiment.Measure.Final = true; }},
}};

const TOptionRule* RuleOf(std::string_view name)
{
    const auto rule = std::ranges::find(Rules, name, &TOptionRule::Name);
    return rule == Rules.end() ? nullptr : &*rule;
}

} // namespace

bool IsExperimentOption(std::string_view name)
{
    return RuleOf(name) != nullptr;
}

bool IsRepeatable(std::string_view name)
{
    const TOptionRule* rule = RuleOf(name);
    return rule && rule->Given == TGiven::Repeatable;
}

bool IsFlag(std::string_view name)
{
    const TOptionRule* rule = RuleOf(name);
    return rule && rule->Given == TGiven::Flag;
}

void ReadExperimentOption(TExperimentText& text, std::string_view name, std::string_view value)
{
    const TOptionRule* rule = RuleOf(name);
    if (!rule)
        throw EValueFault("not an option of an experiment");
    const bool first = std::ranges::find(text.Given, name) == text.Given.end();
    rule->Read(text, value, first);
    // Recorded only once Read has returned: an option whose value was refused does not count as
    // given, so the next value for it is still the first and replaces the default.
    if (first)
        text.Given.emplace_back(name);
}

void LoadPoints(TExperimentText& text, const TPointsReader& read)
{
    const std::optional<std::string>& path = text.Inputs.PointsPath;
    if (!path || text.Inputs.Points)
        return;
    if (!read)
        throw EExperimentFault("--points: " + Quoted(*path) + " cannot be read here");
    try {
        text.Inputs.Points = read(*path);
    } catch (const EValueFault& e) {
        throw EExperimentFault("--points: " + std::string(e.what()));
    }
}

namespace {

// The file gives every configuration: values of the sweep's or a design's options
// would be ignored or would contradict it.
void CheckPoints(const TExperimentText& text)
{
    if (!text.Inputs.PointsPath)
        return;
    for (const char* option : {"--persons", "--anton", "--berta", "--design"})
        if (std::ranges::find(text.Given, option) != text.Given.end())
            throw EExperimentFault(std::string("--points: not with ") + option +
                                   ": the file gives every configuration's persons and cells");
    // A mistake of the calling code, which must run LoadPoints first, and not of the person who
    // typed the options; hence another exception than above.
    if (!text.Inputs.Points)
        throw std::logic_error("the points of --points asked for before they were read");
}

// Runs are seeded from the seed and the run's number alone, so a value given twice would only play
// the same rows again. Values are compared after ranges with a step are spread out: --persons
// 100:300:100 with --persons 200 is refused for 200. The time grows with the square of the list's
// length.
template <typename T, typename F>
void RefuseRepeats(const std::vector<T>& values, const char* option, F text)
{
    for (std::size_t i = 0; i < values.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (values[i] == values[j])
                throw EExperimentFault(std::string(option) + ": " + text(values[i]) +
                                       " is given twice");
}

void CheckRangesHaveADesign(const TStartInputs& in)
{
    if (!in.Design && !in.Ranged.empty()) {
        const bool persons = in.Ranged.front() == "--persons";
        throw EExperimentFault(
            in.Ranged.front() + ": " +
            (persons ? "a range FROM:TO without STEP" : "a rectangle X1,Y1:X2,Y2 of cells") +
            " is for a design; give --design lhs:N or sobol:N, or list "
            "the values" +
            (persons ? " as FROM:TO:STEP" : ""));
    }
}

void CheckDesignInputs(const TStartInputs& in)
{
    if (!in.Design)
        return;
    // One value, a fixed input, or one range, a factor: a list would not say which.
    const auto check = [&](const char* option, std::size_t values) {
        // The number of values alone cannot tell a range from a list: --persons 100:200 and
        // --persons 100 --persons 200 both leave two values, but only the first is in Ranged. The
        // second is held to one value and refused, as is a range with a further value, which makes
        // three.
        const bool ranged = std::ranges::find(in.Ranged, option) != in.Ranged.end();
        if (values != (ranged ? 2U : 1U))
            throw EExperimentFault(std::string(option) +
                                   ": a design takes one value or one range, given once");
    };
    check("--persons", in.Persons.size());
    check("--anton", in.Antons.size());
    check("--berta", in.Bertas.size());
    if (in.Ranged.empty())
        throw EExperimentFault("--design: needs a range in --persons FROM:TO, --anton "
                               "X1,Y1:X2,Y2 or --berta X1,Y1:X2,Y2; all three are fixed");
}

// Until FinishExperiment has run, Experiment.Runs does not hold the maximum of an auto experiment,
// so the check and the line writer must ask here instead of reading the field.
std::uint64_t RunsOf(const TExperimentText& text)
{
    return text.RunsAuto ? text.MaxRuns.value_or(DefaultMaxRuns) : text.Experiment.Runs;
}

std::uint64_t CountOf(const std::variant<TSweep, TDesignRanges, TGivenPoints>& starts)
{
    return std::visit([](const auto& s) { return s.Count(); }, starts);
}

} // namespace

// Changes nothing in the text. The order counts: CheckPoints comes before AskedStarts, which needs
// the points, and CheckDesignInputs too, because AskedStarts takes the first and last value of
// each list as a range's ends and would pass over a value between them.
void CheckExperiment(const TExperimentText& text)
{
    const TExperiment& e = text.Experiment;
    CheckPoints(text);
    CheckRangesHaveADesign(text.Inputs);
    if (text.RunsAuto != e.Precision.has_value())
        throw EExperimentFault(text.RunsAuto ? "--runs: auto needs --precision OUTCOME:P%"
                                             : "--precision: only with --runs auto");
    if (text.MaxRuns && !text.RunsAuto)
        throw EExperimentFault("--max-runs: only with --runs auto");
    CheckDesignInputs(text.Inputs);
    RefuseRepeats(text.Inputs.Persons, "--persons", [](int n) { return std::to_string(n); });
    RefuseRepeats(text.Inputs.Antons, "--anton", CellText);
    RefuseRepeats(text.Inputs.Bertas, "--berta", CellText);
    // --every 1 too: the two name different rows, whatever K is.
    if (e.Measure.Final && std::ranges::find(text.Given, "--every") != text.Given.end())
        throw EExperimentFault("--final: keeps only the last step, so not with --every");
    // Pairs are numbered in 64 bits, so runs times configurations must fit. Dividing the limit
    // tests this without overflowing: with the most runs, 4294967295, up to 4294967297
    // configurations pass. The division needs at least one configuration.
    const std::uint64_t runs = RunsOf(text);
    const std::uint64_t configurations = CountOf(AskedStarts(text));
    if (runs > std::numeric_limits<std::uint64_t>::max() / configurations)
        throw EExperimentFault("--runs: " + std::to_string(runs) + " runs of " +
                               std::to_string(configurations) +
                               " configurations are more than can be counted");
}

// Gives the starts as far as they are known without a seed: a design stays as its ranges, so it
// can be counted and written before its points are made. The lists are copied, and the text stays
// as it was.
std::variant<TSweep, TDesignRanges, TGivenPoints> AskedStarts(const TExperimentText& text)
{
    const TStartInputs& in = text.Inputs;
    if (in.PointsPath) {
        if (!in.Points)
            throw std::logic_error("the points of --points asked for before they were read");
        return TGivenPoints(*in.PointsPath, *in.Points);
    }
    if (!in.Design)
        return TSweep{in.Persons, in.Antons, in.Bertas, in.PersonsTyped};
    // A fixed input has one value, which is both front and back, so its span has equal ends.
    return TDesignRanges{*in.Design,
                         {in.Persons.front(), in.Persons.back()},
                         {in.Antons.front(), in.Antons.back()},
                         {in.Bertas.front(), in.Bertas.back()}};
}

// Expects a text that CheckExperiment has passed. The seed comes from the caller and replaces the
// one in the text; a design's points are made from the same seed, since TExperiment::Configuration
// throws when the two differ.
void FinishExperiment(TExperimentText& text, std::uint64_t seed)
{
    TExperiment& e = text.Experiment;
    e.Seed = seed;
    e.Runs = RunsOf(text);
    // The sweep's lists move from the asked starts into the experiment, not copied again.
    const auto place = [seed](auto&& asked) -> TStarts {
        if constexpr (std::is_same_v<std::decay_t<decltype(asked)>, TDesignRanges>)
            return TDesignPoints(asked, seed);
        else
            return std::forward<decltype(asked)>(asked);
    };
    e.Starts = std::visit(place, AskedStarts(text));
}

namespace {

// The persons as typed while they still give the sweep's values, else each value.
std::vector<std::string> PersonsWords(const TSweep& sweep)
{
    // The sweep's values can be set after the words were kept, through TExperiment::Sweep(), and
    // old words would then name other persons than are played. So the words are read again and
    // compared. A range of one value such as 300:300 left no word and is written as 300.
    std::vector<int> typed;
    for (const std::string& word : sweep.PersonsTyped)
        Append(typed, ReadPersons(word), false);
    if (!sweep.PersonsTyped.empty() && typed == sweep.Persons)
        return sweep.PersonsTyped;
    std::vector<std::string> words;
    for (int persons : sweep.Persons)
        words.push_back(std::to_string(persons));
    return words;
}

// The overloads cover what AskedStarts returns as well as what a finished experiment holds, so
// that OptionsOf can visit either and write the same words.
void AddStarts(TOptionValues& to, const TSweep& sweep)
{
    for (std::string& persons : PersonsWords(sweep))
        to.emplace_back("--persons", std::move(persons));
    for (const TCellPosition& anton : sweep.Antons)
        to.emplace_back("--anton", CellText(anton));
    for (const TCellPosition& berta : sweep.Bertas)
        to.emplace_back("--berta", CellText(berta));
}

template <class T, class F> std::string SpanText(const TSpan<T>& span, F text)
{
    return span.Ranged() ? text(span.Low) + ":" + text(span.High) : text(span.Low);
}

// A design's inputs are one value or one range each.
void AddStarts(TOptionValues& to, const TDesignRanges& r)
{
    const auto persons = [](int n) { return std::to_string(n); };
    to.emplace_back("--design", DesignText(r.Design));
    to.emplace_back("--persons", SpanText(r.Persons, persons));
    to.emplace_back("--anton", SpanText(r.Anton, CellText));
    to.emplace_back("--berta", SpanText(r.Berta, CellText));
}

void AddStarts(TOptionValues& to, const TDesignPoints& points)
{
    // The ranges are enough, because the line also carries the seed from which the points are made
    // again.
    AddStarts(to, points.Ranges());
}

void AddStarts(TOptionValues& to, const TGivenPoints& points)
{
    to.emplace_back("--points", points.Path());
}

// Seed and starts are passed beside the experiment because the line can be written before
// FinishExperiment has set them there. With a precision, e.Runs must already be the maximum, as it
// is written as --max-runs.
template <class TAnyStarts>
TOptionValues OptionsOf(const TExperiment& e, std::uint64_t seed, const TAnyStarts& starts,
                        const std::optional<TShard>& shard)
{
    TOptionValues o{{"--seed", std::to_string(seed)},
                    {"--steps", std::to_string(e.Steps)},
                    {"--runs", e.Precision ? "auto" : std::to_string(e.Runs)}};
    if (e.Precision) {
        o.emplace_back("--precision", std::string(OutcomeColumns[e.Precision->Outcome]) + ":" +
                                          std::to_string(e.Precision->Percent) + "%");
        o.emplace_back("--max-runs", std::to_string(e.Runs));
    }
    std::visit([&o](const auto& s) { AddStarts(o, s); }, starts);
    // Only when given, so that the line of an experiment without them stays as it was.
    for (const TStopCondition& condition : e.StopWhen)
        o.emplace_back("--stop-when", StopConditionText(condition));
    if (e.Measure.Every != 1)
        o.emplace_back("--every", std::to_string(e.Measure.Every));
    if (shard)
        o.emplace_back("--shard",
                       std::to_string(shard->Index) + "/" + std::to_string(shard->Count));
    // Must stay the last option added: ReadExperimentLine refuses the flag in any other place.
    if (e.Measure.Final)
        o.emplace_back("--final", std::string());
    return o;
}

std::string LineOf(const TOptionValues& options)
{
    std::string line;
    for (const auto& [name, value] : options) {
        if (!line.empty())
            line.push_back(' ');
        line.append(name);
        if (!IsFlag(name))
            line.append(" ").append(ShellWord(value));
    }
    return line;
}

} // namespace

TOptionValues ExperimentOptions(const TExperiment& e, const std::optional<TShard>& shard)
{
    return OptionsOf(e, e.Seed, e.Starts, shard);
}

std::string WriteExperimentLine(const TExperiment& e, const std::optional<TShard>& shard)
{
    return LineOf(ExperimentOptions(e, shard));
}

// Gives the line the finished experiment would have, without making a design's points. Runs is set
// in a copy, as FinishExperiment would set it, and the text is left alone.
std::string WriteExperimentLine(const TExperimentText& text, std::uint64_t seed)
{
    TExperiment e = text.Experiment;
    e.Runs = RunsOf(text);
    return LineOf(OptionsOf(e, seed, AskedStarts(text), text.Shard));
}

TExperimentText ReadExperimentLine(std::string_view line, const TPointsReader& points)
{
    TExperimentText text;
    // The line is cut at spaces even inside quotes, so no value may hold one; ReadPointsOption
    // refuses such file names for this reason.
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
        // ReadExperimentOption would let a second value silently replace the first.
        if (!IsRepeatable(name) && std::ranges::find(text.Given, name) != text.Given.end())
            throw EExperimentFault(name + ": given more than once");
        // A value a shell would read otherwise stands in single quotes.
        const std::optional<std::string_view> value = ReadShellWord(words[i + 1]);
        if (!value)
            throw EExperimentFault(name + ": " + Quoted(words[i + 1]) +
                                   " is not one value: a quote is left open");
        try {
            ReadExperimentOption(text, name, *value);
        } catch (const EValueFault& e) {
            throw EExperimentFault(name + ": " + e.what());
        }
    }
    // The line is there to play the same runs again, so a missing seed is a fault and not taken as
    // the default 0.
    if (!text.SeedGiven)
        throw EExperimentFault("--seed: missing");
    LoadPoints(text, points);
    CheckExperiment(text);
    FinishExperiment(text, text.Experiment.Seed);
    return text;
}

} // namespace zirpax::experiment
