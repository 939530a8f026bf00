/*
 * Collects what zlib inflates in 64 KiB chunks until gzread returns 0 at the end or a negative
 * error.
 */
#include "Gzip.h"

#include <array>
#include <zlib.h>

std::string Inflated(const std::string& path)
{
    std::string text;
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file)
        return text;
    std::array<char, 65536> chunk{};
    for (int got; (got = gzread(file, chunk.data(), chunk.size())) > 0;)
        text.append(chunk.data(), static_cast<std::size_t>(got));
    gzclose(file);
    return text;
}
