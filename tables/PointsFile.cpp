/*
 * Reads start configurations from comma-separated text, from a file or from text already in
 * memory. ReadPointsFile gathers the whole content first and hands it to ReadPointsText, which
 * cuts it into lines and each line into cells. The first line that isn't blank fixes where the
 * wanted columns stand, and later rows are read through that mapping. Faults in the content leave
 * as EValueFault, so a caller gets either the full list or none of it.
 */
#include "PointsFile.h"

#include "LineSource.h"
#include "experiment/ValueText.h"
#include "runtime/Quoted.h"
#include "simulation/Defaults.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace zirpax::tables {

using experiment::EValueFault;

namespace {

// Millions of points; a larger file is read no further, before it fills the memory.
constexpr std::size_t MaxPointsBytes = std::size_t{256} << 20;

// The order matters: index 0 is held to the persons range and the others to the field's, and the
// values go to TStartValues in this order.
constexpr std::array<std::string_view, 5> Columns{"persons", "anton_x", "anton_y", "berta_x",
                                                  "berta_y"};

// The cells of one line, a quoted cell's "" read as one quote; none when a quote is
// left open or text follows a closing one.
std::optional<std::vector<std::string>> Cells(std::string_view line)
{
    // Starts with one cell, so an empty line gives one empty cell and "1," gives two.
    std::vector<std::string> cells(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Taken anew for each character, since emplace_back may move the cells and leave an older
        // reference dangling.
        std::string& cell = cells.back();
        if (line[i] == ',') {
            cells.emplace_back();
        } else if (line[i] == '"' && cell.empty()) {
            // Only a quote at a cell's start opens a quoted cell: "a,b" in quotes is one cell,
            // while 5"x keeps its quote as plain text.
            for (++i;; ++i) {
                if (i == line.size())
                    return std::nullopt;
                if (line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"')
                    cell.push_back(line[++i]);
                else if (line[i] == '"')
                    break;
                else
                    cell.push_back(line[i]);
            }
            // Here i stands on the closing quote, so only a comma or the line's end may follow.
            if (i + 1 < line.size() && line[i + 1] != ',')
                return std::nullopt;
        } else {
            cell.push_back(line[i]);
        }
    }
    return cells;
}

} // namespace

std::vector<TStartValues> ReadPointsText(std::string_view text, const std::string& path)
{
    const std::string file = Escaped(path);
    std::optional<std::array<std::size_t, Columns.size()>> at; // each column's place
    std::size_t width = 0;
    std::vector<TStartValues> points;
    std::size_t number = 0;
    for (std::string_view line : experiment::Split(text, '\n')) {
        // Counted before blank lines are skipped, so that messages give the line's place in the
        // file.
        ++number;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos)
            continue;
        const std::string where = file + ":" + std::to_string(number) + ": ";
        // Bounded as a table's lines are, so that no message repeats a line without end.
        if (line.size() > MaxLineLength)
            throw EValueFault(where + "longer than " + std::to_string(MaxLineLength) +
                              " bytes: not a row of points");
        const std::optional<std::vector<std::string>> cells = Cells(line);
        if (!cells)
            throw EValueFault(where + "a quote is left open, or text follows a closing quote");
        if (!at) {
            at.emplace();
            width = cells->size();
            for (std::size_t c = 0; c < Columns.size(); ++c) {
                const auto first = std::ranges::find(*cells, Columns[c]);
                if (first == cells->end())
                    throw EValueFault(where + "the header names no column " +
                                      std::string(Columns[c]) + "; it must name " +
                                      std::string(PointsColumns));
                // Cells must match a column's name exactly, spaces and case included. A second
                // match is refused, since either column could be meant; ignored columns may
                // repeat.
                if (std::find(first + 1, cells->end(), Columns[c]) != cells->end())
                    throw EValueFault(where + "the header names the column " +
                                      std::string(Columns[c]) + " twice");
                (*at)[c] = static_cast<std::size_t>(first - cells->begin());
            }
            continue;
        }
        // With the header persons,note,anton_x,anton_y,berta_x,berta_y the places are 0, 2, 3, 4,
        // 5 and the width is 6, so a row needs its note cell too, even if empty.
        if (cells->size() != width)
            throw EValueFault(where + std::to_string(cells->size()) + " cells, and the header " +
                              "names " + std::to_string(width) + " columns");
        std::array<int, Columns.size()> values{};
        for (std::size_t c = 0; c < Columns.size(); ++c) {
            const std::size_t column = (*at)[c];
            try {
                values[c] = static_cast<int>(
                    c == 0 ? experiment::ReadWhole((*cells)[column], MinPersons, MaxPersons)
                           : experiment::ReadWhole((*cells)[column], 0, FieldSize - 1));
            } catch (const EValueFault& e) {
                // Adds the line and the column, counted from 1, to a fault that knows only the
                // cell.
                throw EValueFault(where + std::string(Columns[c]) + " (column " +
                                  std::to_string(column + 1) + "): " + e.what());
            }
        }
        points.emplace_back(values[0], values[1], values[2], values[3], values[4]);
    }
    if (!at)
        throw EValueFault(file + ": no header: its first line must name the columns " +
                          std::string(PointsColumns));
    if (points.empty())
        throw EValueFault(file + ": no points: a row after the header for each configuration");
    return points;
}

std::vector<TStartValues> ReadPointsFile(const std::string& path)
{
    std::string text;
    try {
        struct stat info
        {
        };
        const int fd =
            CheckedInput(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC), path, info);
        // A pipe's read ends on SIGINT and SIGTERM as a table's does.
        const std::unique_ptr<TByteSource> bytes = FileBytes(fd, path, true);
        std::array<char, 65536> buffer{};
        std::string fault;
        // Read gives 0 at the end and on a fault alike, so the fault is looked at after the loop;
        // otherwise a file cut short would pass as whole. The limit is checked after each append,
        // so the text exceeds it by one buffer at most.
        while (const std::size_t got = bytes->Read(buffer, fault)) {
            text.append(buffer.data(), got);
            if (text.size() > MaxPointsBytes)
                throw EValueFault(Escaped(path) + ": holds more than " +
                                  std::to_string(MaxPointsBytes >> 20) +
                                  " MiB: more points than an experiment plays");
        }
        if (!fault.empty())
            throw EValueFault(Escaped(path) + ": cannot read: " + fault);
    } catch (const EMergeError& e) {
        // Callers of the points reader then have one type to catch for input faults and bad
        // values.
        throw EValueFault(e.what());
    }
    return ReadPointsText(text, path);
}

} // namespace zirpax::tables
