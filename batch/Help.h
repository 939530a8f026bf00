#pragma once

#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

namespace zirpax::batch {

// The help's width: every line of it, and of the manual page help2man makes of it,
// fits a terminal of 80 columns.
inline constexpr std::size_t HelpWidth = 80;

// The texts of the two commands' help around their options.
inline constexpr std::string_view PlayDescription =
    "Plays many runs of the Zirpax rumour simulation without the window, for\n"
    "one configuration or every combination of several, and writes what they\n"
    "did: a table per step, a summary and a plot.";
inline constexpr std::string_view MergeDescription =
    "Merges the tables of an experiment's shards, plain or gzip, given in any\n"
    "order, into the table, summary and plot that one process playing the\n"
    "whole experiment writes, byte for byte. Checks first that they are one\n"
    "experiment with every (configuration, run) once and all its steps.\n"
    "\n"
    "Tables thinned by --every or --final no longer hold the runs' outcomes:\n"
    "for --summary or --plot give each shard's --summary file among them too.";

std::string PlayFooter();
std::string MergeFooter();

// `text` broken between words into lines of at most `width` columns, each after
// `indent` spaces but the first, which continues a line `first` columns long.
std::string Wrapped(std::string_view text, std::size_t width, std::size_t indent,
                    std::size_t first);

// CLI11's layout with the usage first, each option's text wrapped within HelpWidth,
// paragraphs apart, and a positional named once as "TABLE..." under "Arguments:".
// help2man reads this layout: a blank line between paragraphs keeps them apart.
class THelpFormatter : public CLI::Formatter
{
public:
    std::string make_help(const CLI::App* app, std::string name,
                          CLI::AppFormatMode mode) const override;
    std::string make_option(const CLI::Option* opt, bool positional) const override;
    std::string make_positionals(const CLI::App* app) const override;
};

} // namespace zirpax::batch
