#pragma once

#include <string>
#include <string_view>

namespace zirpax::batch {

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
    "Tables thinned by --every or --final no longer hold the runs' outcomes:\n"
    "for --summary or --plot give each shard's --summary file among them too.";

std::string PlayFooter();
std::string MergeFooter();
// The exit codes of ExitCodes.h, one line each, and what a failure leaves behind.
std::string ExitCodesText();

} // namespace zirpax::batch
