// The names the runs are kept under, and how outputs are named in the command they are
// kept for.
#include "KeptRuns.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <filesystem>

namespace zirpax::tables {

namespace {

constexpr std::string_view KeptEnding = ".zirpax-kept-runs";
constexpr std::string_view FreshEnding = ".new";

} // namespace

std::string KeptRunsPath(const std::string& output)
{
    const std::size_t slash = output.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : output.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
    // Not a temporary's name (".zirpax-" and six letters): a later run must not take it
    // for one left behind and remove it.
    // One name holds NAME_MAX bytes, the ".new" of a fresh file included. A longer
    // output's name is cut and ends in a hash of the whole name, so that two names cut
    // alike keep their runs apart; a name that fits is shorter than any cut one.
    constexpr std::size_t Room =
        255 - std::string_view(".").size() - KeptEnding.size() - FreshEnding.size();
    if (name.size() < Room)
        return folder + "." + name + std::string(KeptEnding);
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (const char c : name)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    std::array<char, 18> text{};
    std::snprintf(text.data(), text.size(), "-%016" PRIx64, hash);
    return folder + "." + name.substr(0, Room - 17) + text.data() + std::string(KeptEnding);
}

bool IsKeptRunsName(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return name.ends_with(KeptEnding) ||
           name.ends_with(std::string(KeptEnding) + std::string(FreshEnding));
}

std::string OutputSpelling(const std::string& output, const std::string& first)
{
    namespace fs = std::filesystem;
    const auto special = [](const std::string& name) {
        return name == "-" || name.starts_with("/dev/") || name.starts_with("/proc/") ||
               !fs::path(name).has_filename();
    };
    if (special(output) || special(first))
        return output;
    const auto folderOf = [](const std::string& name) {
        const fs::path path(name);
        const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
        std::error_code error;
        fs::path same = fs::canonical(folder, error);
        return error ? fs::absolute(folder, error).lexically_normal() : same;
    };
    const fs::path relative = folderOf(output).lexically_relative(folderOf(first));
    if (relative.empty())
        return output;
    return (relative / fs::path(output).filename()).lexically_normal().string();
}

} // namespace zirpax::tables
