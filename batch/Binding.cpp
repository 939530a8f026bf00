#include "Binding.h"

#include "Options.h"
#include "experiment/ExperimentText.h"
#include "runtime/Quoted.h"
#include "tables/OutputFile.h"

#include <algorithm>
#include <iterator>

namespace zirpax::batch {

CLI::Option* TBinding::Add(const std::string& name, const std::string& type,
                           const std::string& help, const std::string& accepts,
                           std::function<void(std::string_view)> read)
{
    Accept(name, accepts);
    const auto take = [this, name, read = std::move(read)](const std::string& value) {
        // CLI11 forgets an option's earlier values when it calls back on every one.
        if (Given(name) && !experiment::IsRepeatable(name))
            throw EOptionError(name + ": given more than once");
        if (!Given(name))
            Typed.push_back(name);
        try {
            read(value);
        } catch (const experiment::EValueFault& e) {
            throw EOptionError(name + ": " + e.what());
        }
    };
    return App.add_option_function<std::string>(name, take, help)
        ->type_name(type)
        ->trigger_on_parse();
}

void TBinding::AddFlag(const std::string& name, std::function<void()> set, const std::string& help)
{
    // A flag given twice is refused as an option given twice is.
    auto take = [this, name, set = std::move(set)] {
        if (Given(name))
            throw EOptionError(name + ": given more than once");
        Typed.push_back(name);
        set();
    };
    App.add_flag_callback(name, std::move(take), help)->trigger_on_parse();
}

bool TBinding::Given(std::string_view name) const
{
    return std::ranges::find(Typed, name) != Typed.end();
}

std::string TBinding::Suggestion(const std::vector<std::string>& stray) const
{
    const auto typed = std::ranges::find_if(
        stray, [](const std::string& argument) { return argument.starts_with("--"); });
    if (typed == stray.end())
        return {};
    const std::string name = typed->substr(0, typed->find('='));
    if (std::ranges::find(OtherNames, name) != OtherNames.end())
        return " (" + OtherNote + ")";
    std::vector<std::string> names;
    for (const CLI::Option* option : App.get_options())
        for (const std::string& longName : option->get_lnames())
            names.push_back("--" + longName);
    const std::string nearest = NearestName(name, names);
    return nearest.empty() ? std::string() : " (did you mean " + nearest + "?)";
}

bool TBinding::Parse(int argc, const char* const* argv)
{
    try {
        App.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        Answered = App.help();
        return false;
    } catch (const CLI::CallForVersion& e) {
        Answered = std::string(e.what()) + "\n";
        return false;
    } catch (const CLI::ExtrasError&) {
        // CLI11 2.1 lists the stray arguments backwards; they are named as typed.
        std::string stray;
        for (const std::string& argument : App.remaining())
            stray += (stray.empty() ? "" : " ") + argument;
        throw EOptionError("not expected: " + stray + Suggestion(App.remaining()) + "; try '" +
                           App.get_name() + " --help'");
    } catch (const CLI::ParseError& e) {
        // A value left out: CLI11 names the option first.
        const std::string what = e.what();
        const auto accepts = Accepts.find(what.substr(0, what.find_first_of(": ")));
        if (accepts != Accepts.end())
            throw EOptionError(accepts->first + ": missing value: " + accepts->second);
        throw EOptionError(what);
    }
    return true;
}

namespace {

// Edits (insertions, deletions, replacements) that turn `a` into `b`.
std::size_t Distance(std::string_view a, std::string_view b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

std::string NearestName(std::string_view typed, const std::vector<std::string>& names)
{
    // A few slips, fewer for a short name; or the start of exactly one name.
    const std::size_t allowed = std::max<std::size_t>(1, (typed.size() - 2) / 3);
    std::string nearest;
    std::size_t best = allowed + 1;
    for (const std::string& name : names) {
        const std::size_t d = Distance(typed, name);
        if (d < best) {
            best = d;
            nearest = name;
        }
    }
    if (!nearest.empty() || typed.size() < 4)
        return nearest;
    std::vector<std::string> starting;
    std::ranges::copy_if(names, std::back_inserter(starting),
                         [typed](const std::string& name) { return name.starts_with(typed); });
    return starting.size() == 1 ? starting.front() : std::string();
}

namespace {

// ".svg or .png"
std::string EndingsText(const std::vector<std::string_view>& endings)
{
    std::string text;
    for (std::size_t i = 0; i < endings.size(); ++i)
        text += (i == 0 ? "" : i + 1 == endings.size() ? " or " : ", ") + std::string(endings[i]);
    return text;
}

// Why a file name does not name a file of its kind: a wrong ending, or an ending
// alone, which would make a hidden file.
std::string NoEnding(std::string_view name, const std::vector<std::string_view>& endings)
{
    const std::size_t slash = name.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    if (!last.empty() && last.front() == '.' && last.find('.', 1) == std::string_view::npos)
        return Quoted(name) + " is only an ending; give the file a name before it";
    return Quoted(name) + " does not end in " + EndingsText(endings);
}

} // namespace

void CheckFileName(std::string_view value, const std::vector<std::string_view>& endings)
{
    if (value.empty())
        throw experiment::EValueFault("empty value");
    if (value.size() > 1 && value.front() == '-')
        throw experiment::EValueFault("missing file name ('" + std::string(value) +
                                      "' looks like an option)");
    if (!endings.empty() && std::ranges::none_of(endings, [value](std::string_view ending) {
            return tables::HasEnding(value, ending);
        }))
        throw experiment::EValueFault(NoEnding(value, endings));
}

} // namespace zirpax::batch
