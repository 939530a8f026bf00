#include "Help.h"

#include "ExitCodes.h"

namespace zirpax::batch {

std::string ExitCodesText()
{
    std::string text = "Exit codes:\n";
    for (const auto& [code, meaning] : ExitCodes) {
        const std::string number = std::to_string(code);
        text += "  " + number + std::string(5 - number.size(), ' ') + std::string(meaning) + "\n";
    }
    return text + "Each output file is written to a temporary file in its folder and renamed over\n"
                  "its name only when complete, so a run that fails or is interrupted leaves the\n"
                  "files that were there as they were.\n";
}

std::string PlayFooter()
{
    return "Order of the configurations: every combination of the --persons, --anton and\n"
           "--berta values, persons outermost, then Anton, then Berta, each in the order\n"
           "given (ranges ascending); Berta's cell changes fastest. Each configuration\n"
           "plays runs 0..R-1, and run r is the same in any sweep or shard. With --design\n"
           "the configurations are the design's points in its order, made from the seed.\n"
           "The table's columns are seed,persons,anton_x,anton_y,berta_x,berta_y,run,step,\n"
           "carriers,deniers,passive,untouched,berta_reached: the ordinary persons by state\n"
           "after the step. The summary gives per run the first step at which the rumour\n"
           "reached Berta and the final counts, then per configuration their runs, mean,\n"
           "median, p10 and p90. Each file starts with two '#' lines: the experiment, then\n"
           "the version that wrote it.\n"
           "--movie records run --movie-run of the one configuration as the window shows\n"
           "it, pixel for pixel: the start picture, then a frame after every --movie-every\n"
           "steps, each shown --movie-delay ms, looping; the other outputs stay the same.\n"
           "zirpax-batch merge [--csv FILE] [--summary FILE] [--plot FILE] [--sensitivity\n"
           "FILE] [--sensitivity-plot FILE] TABLE... turns the tables of the shards (plain\n"
           "or .gz, any order) into the outputs of one process; see zirpax-batch merge\n"
           "--help.\n" +
           ExitCodesText() +
           "Example: zirpax-batch --runs 200 --seed 2026 --persons 200:5000:200 "
           "--summary summary.csv --plot plot.svg";
}

std::string MergeFooter()
{
    return ExitCodesText() + "Example: zirpax-batch merge --csv table.csv.gz --summary "
                             "summary.csv --plot plot.svg part-*.csv.gz";
}

} // namespace zirpax::batch
