#include "Binding.h"

#include "Options.h"
#include "experiment/ExperimentText.h"
#include "runtime/Quoted.h"
#include "tables/OutputFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace zirpax::batch {

CLI::Option* TBinding::Add(const std::string& name, const std::string& type,
                           const std::string& help, const std::string& accepts,
                           std::function<void(std::string_view)> read)
{
    Accept(name, accepts);
    Readers[name] = std::move(read);
    const auto take = [this, name](const std::string& value) {
        try {
            Take(name, value);
        } catch (const experiment::EValueFault& e) {
            throw EOptionError(name + ": " + e.what());
        }
    };
    return App.add_option_function<std::string>(name, take, help)
        ->type_name(type)
        ->trigger_on_parse();
}

void TBinding::Take(const std::string& name, std::string_view value)
{
    // CLI11 forgets an option's earlier values when it calls back on every one.
    if (Given(name) && !experiment::IsRepeatable(name))
        throw experiment::EValueFault("given more than once");
    if (!Given(name))
        Typed.push_back(name);
    Readers.find(name)->second(value);
}

void TBinding::AddFlag(const std::string& name, std::function<void()> set, const std::string& help)
{
    Flags[name] = set;
    // A flag given twice is refused as an option given twice is.
    auto take = [this, name, set = std::move(set)] {
        if (Given(name))
            throw EOptionError(name + ": given more than once");
        Typed.push_back(name);
        set();
    };
    App.add_flag_callback(name, std::move(take), help)->trigger_on_parse();
}

namespace {

// CLI11's reading of a TOML file, its items handed to the binding's readers instead of
// CLI11's, which would take an array for one value and give no line in a message.
// A key of an experiment file for a message: escaped, and cut after 100 bytes, as a
// stray line may be any length.
std::string ShownKey(std::string_view key)
{
    std::string shown = Escaped(key.substr(0, 100));
    if (key.size() > 100)
        shown += "...";
    return shown;
}

// An experiment file holds a few options; anything larger is not one.
constexpr off_t MaxConfigBytes = off_t{1} << 20;

// Refuses an experiment file that is no regular file or is too large, before CLI11
// opens it: its open would wait for a writer of a FIFO, its reading never end on a
// device. A name that cannot be opened is left to CLI11, whose fault says why.
void CheckConfigFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info
    {
    };
    const bool looked = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (!looked || S_ISDIR(info.st_mode))
        return;
    if (!S_ISREG(info.st_mode))
        throw EOptionError("--config: " + Quoted(path) +
                           " is not a regular file; give the experiment file itself");
    if (info.st_size > MaxConfigBytes)
        throw EOptionError("--config: " + Quoted(path) + " holds more than 1 MiB: not an " +
                           "experiment file");
}

// Every file named by --config on the command line, checked, even beside --help, for
// which CLI11 reads the file too; merge takes none.
void CheckConfigFiles(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--" || (i == 1 && argument == "merge"))
            return;
        if (argument == "--config" && i + 1 < argc)
            CheckConfigFile(argv[++i]);
        else if (argument.starts_with("--config="))
            CheckConfigFile(std::string(argument.substr(9)));
    }
}

class TConfigReader final : public CLI::ConfigBase
{
public:
    explicit TConfigReader(TBinding& binding) : Binding(binding) {}

    std::vector<CLI::ConfigItem> from_config(std::istream& input) const override
    {
        const std::string text{std::istreambuf_iterator<char>(input), {}};
        std::istringstream copy(text);
        Binding.ReadConfig(CLI::ConfigBase::from_config(copy), text);
        return {};
    }

private:
    TBinding& Binding;
};

std::string Trimmed(std::string_view text)
{
    const std::size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos)
        return {};
    return std::string(text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1));
}

// The line of each key of a TOML file as CLI11 reads it (an array may go on over
// several lines), and the first line of a section, which this file has none of.
struct TKeyLines
{
    std::map<std::string, std::size_t, std::less<>> Lines;
    std::string Twice;         // a key on two lines
    std::size_t TwiceLine = 0; // its second line
    std::size_t Section = 0;   // the line of the first [section]
};

TKeyLines KeyLines(const std::string& text)
{
    TKeyLines keys;
    std::istringstream lines(text);
    std::string line;
    for (std::size_t number = 1; std::getline(lines, line); ++number) {
        std::string item = Trimmed(line);
        if (item.size() < 3 || item.front() == '#' || item.front() == ';')
            continue;
        if (item.front() == '[' && item.back() == ']') {
            keys.Section = keys.Section ? keys.Section : number;
            continue;
        }
        const std::size_t equals = item.find('=');
        std::string key = Trimmed(item.substr(0, equals));
        if (key.size() >= 2 && (key.front() == '"' || key.front() == '\'') &&
            key.back() == key.front())
            key = key.substr(1, key.size() - 2);
        if (keys.Lines.contains(key) && keys.Twice.empty()) {
            keys.Twice = key;
            keys.TwiceLine = number;
        }
        keys.Lines.emplace(key, number);
        // An array that goes on over the next lines, as CLI11 reads it.
        std::string value = equals == std::string::npos ? "" : Trimmed(item.substr(equals + 1));
        if (const std::size_t comment = value.find('#'); comment != std::string::npos)
            value = Trimmed(value.substr(0, comment));
        if (value.size() > 1 && value.front() == '[')
            while (value.back() != ']' && std::getline(lines, line)) {
                ++number;
                value += Trimmed(line);
            }
    }
    return keys;
}

} // namespace

void TBinding::AddConfig(const std::string& help, std::function<bool(std::string_view)> fileTakes)
{
    FileTakes = std::move(fileTakes);
    Config = App.set_config("--config", "", help)->type_name("FILE.toml");
    Accept("--config", "FILE.toml, an experiment file");
    App.config_formatter(std::make_shared<TConfigReader>(*this));
}

void TBinding::ReadConfig(const std::vector<CLI::ConfigItem>& items, const std::string& text)
{
    // The help and the version are answered whatever the file holds.
    for (const CLI::Option* answer : {App.get_help_ptr(), App.get_option_no_throw("--version")})
        if (answer && answer->count() > 0)
            return;
    if (Config->count() > 1)
        throw EOptionError("--config: given more than once");
    const std::string file = Escaped(Config->as<std::string>());
    const TKeyLines keys = KeyLines(text);
    const auto where = [&](std::size_t line) {
        return file + (line ? ":" + std::to_string(line) : std::string()) + ": ";
    };
    if (keys.Section)
        throw EOptionError(where(keys.Section) +
                           "an experiment file has no sections: one NAME = VALUE a line");
    if (!keys.Twice.empty())
        throw EOptionError(where(keys.TwiceLine) + Escaped(keys.Twice) +
                           ": given twice in the file" +
                           (experiment::IsRepeatable("--" + keys.Twice)
                                ? "; give its values once, as an array [A, B]"
                                : ""));
    // The command line's options were all read before the file: each replaces the file's.
    const std::vector<std::string> typed = Typed;
    std::vector<std::string> takes;
    for (const auto& [name, reader] : Readers)
        if (FileTakes(name))
            takes.push_back(name.substr(2));
    for (const auto& [name, set] : Flags)
        if (FileTakes(name))
            takes.push_back(name.substr(2));
    for (const CLI::ConfigItem& item : items) {
        const auto line = keys.Lines.find(item.name);
        const std::string at = where(line == keys.Lines.end() ? 0 : line->second);
        const std::string key = ShownKey(item.name);
        const std::string name = "--" + item.name;
        if (!FileTakes(name) || !item.parents.empty()) {
            const bool option = Readers.contains(name) || Flags.contains(name);
            if (option)
                throw EOptionError(at + key +
                                   ": not for an experiment file, which holds the experiment's "
                                   "options; give " +
                                   name + " on the command line");
            const std::string nearest = NearestName(item.name, takes);
            throw EOptionError(
                at + "not an option of an experiment: " + key +
                (nearest.empty() ? std::string() : " (did you mean " + nearest + "?)"));
        }
        if (std::ranges::find(typed, name) != typed.end())
            continue;
        if (const auto flag = Flags.find(name); flag != Flags.end()) {
            if (item.inputs.size() != 1 || (item.inputs[0] != "true" && item.inputs[0] != "false"))
                throw EOptionError(at + key + ": a flag is true or false");
            if (item.inputs[0] == "true") {
                Typed.push_back(name);
                flag->second();
            }
            continue;
        }
        if (item.inputs.empty())
            throw EOptionError(at + key + ": empty value");
        if (item.inputs.size() > 1 && !experiment::IsRepeatable(name))
            throw EOptionError(at + key + ": takes one value, not an array");
        for (const std::string& value : item.inputs)
            try {
                Take(name, value);
            } catch (const experiment::EValueFault& e) {
                // An unquoted X,Y reads as an array of two numbers.
                const bool cell = name == "--anton" || name == "--berta";
                throw EOptionError(at + key + ": " + e.what() +
                                   (cell && item.inputs.size() > 1
                                        ? "; a cell stands in quotes: " + item.name + " = \"X,Y\""
                                        : ""));
            }
    }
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
    CheckConfigFiles(argc, argv);
    try {
        App.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        Answered = App.help();
        return false;
    } catch (const CLI::CallForVersion& e) {
        Answered = std::string(e.what()) + "\n";
        return false;
    } catch (const CLI::FileError&) {
        // CLI11 says only that the file is missing; the system says why it is unreadable.
        const std::string path = Config->as<std::string>();
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const int error = fd < 0 ? errno : EISDIR;
        if (fd >= 0)
            ::close(fd);
        throw EOptionError("--config: cannot read " + Quoted(path) + ": " + std::strerror(error));
    } catch (const CLI::ExtrasError&) {
        // CLI11 2.1 lists the stray arguments backwards; they are named as typed.
        std::string stray;
        for (const std::string& argument : App.remaining())
            stray += (stray.empty() ? "" : " ") + argument;
        throw EOptionError("not expected: " + stray + Suggestion(App.remaining()) + "; try '" +
                           App.get_name() + " --help'");
    } catch (const CLI::ParseError& e) {
        if (Config && Config->count() > 1)
            throw EOptionError("--config: given more than once");
        // A value left out: CLI11 names the option first.
        const std::string what = e.what();
        const auto accepts = Accepts.find(what.substr(0, what.find_first_of(": ")));
        if (accepts != Accepts.end())
            throw EOptionError(accepts->first + ": missing value: " + accepts->second);
        throw EOptionError(what);
    }
    if (Config && Config->count() > 0 && Config->as<std::string>().empty())
        throw EOptionError("--config: empty value");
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
