#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

namespace zirpax::batch {

// The options of a command bound to what they fill. Each value is read once, as it is
// typed, by the grammar of experiment/ExperimentText.h, so the first fault reported is
// the first typed; a fault names the option.
class TBinding
{
public:
    explicit TBinding(CLI::App& app) : App(app) {}

    // `accepts`: what the option takes, for the message when its value is missing. Only
    // the experiment's repeatable options may be given again.
    CLI::Option* Add(const std::string& name, const std::string& type, const std::string& help,
                     const std::string& accepts, std::function<void(std::string_view)> read);
    void AddFlag(const std::string& name, std::function<void()> set, const std::string& help);

    // What `name` takes, for the message when CLI11 finds its value missing.
    void Accept(const std::string& name, const std::string& accepts) { Accepts[name] = accepts; }

    // Names another command takes, so that one of them given here is told as such:
    // " (an option of playing, not of merge)".
    void OthersTake(std::vector<std::string> names, std::string note)
    {
        OtherNames = std::move(names);
        OtherNote = std::move(note);
    }

    // --config FILE: the options `fileTakes` accepts may also come from a TOML file, a
    // line NAME = VALUE each (NAME without the dashes, VALUE a string, a number, an array
    // of them for an option that takes several, or true for a flag). An option on the
    // command line replaces the file's. The file's values are read by the options' own
    // readers; a fault names the file, the line and the key.
    void AddConfig(const std::string& help, std::function<bool(std::string_view)> fileTakes);

    bool Given(std::string_view name) const;
    // Runs CLI11 and turns its own faults into one line each in our words; false when
    // the help or the version was asked for, which Answer() then gives.
    bool Parse(int argc, const char* const* argv);
    const std::string& Answer() const { return Answered; }

    // Reads the items CLI11 found in the file `text`; see AddConfig.
    void ReadConfig(const std::vector<CLI::ConfigItem>& items, const std::string& text);

private:
    // Reads one value of option `name`, once or again as the option allows. Throws
    // experiment::EValueFault without the option's name.
    void Take(const std::string& name, std::string_view value);
    // " (did you mean --persons?)" for the first stray option, when one is near.
    std::string Suggestion(const std::vector<std::string>& stray) const;

    CLI::App& App;
    std::string Answered;
    std::vector<std::string> Typed;
    std::map<std::string, std::string, std::less<>> Accepts;
    std::vector<std::string> OtherNames;
    std::string OtherNote;
    std::map<std::string, std::function<void(std::string_view)>, std::less<>> Readers;
    std::map<std::string, std::function<void()>, std::less<>> Flags;
    CLI::Option* Config = nullptr;
    std::function<bool(std::string_view)> FileTakes;
};

// The name among `names` nearest to the mistyped `typed` ("--person": "--persons"), or
// none when no name is near enough to be meant.
std::string NearestName(std::string_view typed, const std::vector<std::string>& names);

// Every file name must say something: an unset shell variable must not pass for a
// default; and a name that starts with '-' is almost surely the next option, its name
// left out. With `endings`, the name must end in one of them, in any case. Throws
// experiment::EValueFault.
void CheckFileName(std::string_view value, const std::vector<std::string_view>& endings = {});

} // namespace zirpax::batch
