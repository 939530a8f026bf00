/*
 * Lays out the help of both commands and holds the closing texts that stand below the options.
 * CLI11 calls make_help, which joins the pieces in order; options and positionals go through
 * make_option, which breaks each description with Wrapped. The footers are finished text with
 * their own line breaks and do not pass through Wrapped.
 */
#include "Help.h"

#include <sstream>

namespace zirpax::batch {

namespace {

// Where an option's text starts: a name longer than this stands on a line of its own.
constexpr std::size_t OptionColumn = 26;

} // namespace

// Goes word by word and counts in column where the output stands. Runs of spaces collapse to one,
// and spaces at either end vanish; a newline in the text counts as part of a word, not as a break.
// Empty text gives an empty string.
std::string Wrapped(std::string_view text, std::size_t width, std::size_t indent, std::size_t first)
{
    std::string out;
    std::size_t column = first;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(' ', at);
        if (start == std::string_view::npos)
            break;
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view word = text.substr(start, end - start);
        const bool lineStart = column == first && out.empty();
        // The 1 is the space before the word. With width 80 and column 75, a word of 4 gives 80
        // and stays, while one of 5 gives 81 and moves to the next line. A word longer than a line
        // is kept whole and runs over.
        if (!lineStart && column + 1 + word.size() > width) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (!lineStart) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        at = end;
    }
    return out;
}

std::string THelpFormatter::make_help(const CLI::App* app, std::string name,
                                      CLI::AppFormatMode mode) const
{
    std::ostringstream out;
    out << make_usage(app, name) << '\n'
        << make_description(app) << make_groups(app, mode) << make_positionals(app) << '\n'
        << make_footer(app);
    return out.str();
}

std::string THelpFormatter::make_option(const CLI::Option* opt, bool positional) const
{
    std::string name = positional ? opt->get_name(true, false) + "..." : opt->get_name(false, true);
    // A flag takes no value, so its type size is 0 and its name stands alone.
    if (!positional && opt->get_type_size() != 0 && !opt->get_type_name().empty())
        name += " " + opt->get_type_name();
    std::string line = "  " + name;
    // At least two spaces part name and text: "--steps S" makes a line of 11 and gets 15 spaces,
    // while a line of 25 or more breaks and its text starts below.
    if (line.size() + 2 > OptionColumn)
        line += "\n" + std::string(OptionColumn, ' ');
    else
        line += std::string(OptionColumn - line.size(), ' ');
    return line + Wrapped(opt->get_description(), HelpWidth, OptionColumn, OptionColumn) + "\n";
}

std::string THelpFormatter::make_positionals(const CLI::App* app) const
{
    const std::vector<const CLI::Option*> opts =
        app->get_options([](const CLI::Option* opt) { return opt->get_positional(); });
    // Without this, a command that takes no positionals would show a bare heading.
    if (opts.empty())
        return {};
    return make_group("Arguments", true, opts);
}

std::string PlayFooter()
{
    return "Order of the configurations: every combination of the --persons, --anton\n"
           "and --berta values, persons outermost, then Anton, then Berta, each in the\n"
           "order given (ranges ascending); Berta's cell changes fastest. Each\n"
           "configuration plays runs 0..R-1, and run r is the same in any sweep or\n"
           "shard. With --design the configurations are the design's points in its\n"
           "order, made from the seed.\n"
           "\n"
           "Each file starts with two '#' lines: the experiment, then the version that\n"
           "wrote it. The manual page zirpax-batch(1) lists the columns of the table\n"
           "and the summary, the exit status and examples.\n"
           "\n"
           "On a terminal, standard error shows the runs done and the time left;\n"
           "elsewhere (a log) it shows nothing unless --progress is given.\n"
           "\n"
           "zirpax-batch merge [OPTIONS] TABLE... turns the tables of the shards into\n"
           "the outputs of one process; see zirpax-batch merge --help.\n"
           "\n"
           "Exit status: 0 done; 1 a failure while working; 2 a bad option or file,\n"
           "nothing done; 129, 130, 141, 143 interrupted by SIGHUP, SIGINT, SIGPIPE,\n"
           "SIGTERM. No file is changed unless the command succeeds.";
}

std::string MergeFooter()
{
    return "Exit status as for zirpax-batch: 0 done; 1 a failure while working; 2 a\n"
           "bad option or table, nothing done; 129, 130, 141, 143 interrupted.";
}

} // namespace zirpax::batch
