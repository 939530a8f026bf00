#include "Binding.h"

#include "Options.h"
#include "experiment/ExperimentText.h"
#include "runtime/Quoted.h"
#include "tables/OutputFile.h"

#include <algorithm>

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
        throw EOptionError("not expected: " + stray);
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
