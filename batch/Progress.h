#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace zirpax::batch {

// A one-line progress bar: runs done, runs per second and time left. Drawn only when
// standard error is a terminal, so logs and pipes get no control characters.
class TProgressBar
{
public:
    TProgressBar(std::uint64_t total, std::FILE* stream, bool enabled);

    // Redraws at most a few times a second.
    void Update(std::uint64_t done);
    // Draws the final state and ends the line.
    void Finish(std::uint64_t done);
    // Takes the line away, before anything else is written to the same terminal.
    void Clear();

    // The text of the bar, for a given state; no terminal needed.
    static std::string Line(std::uint64_t done, std::uint64_t total, double seconds);

private:
    void Draw(std::uint64_t done);

    std::uint64_t Total;
    std::FILE* Stream;
    bool Enabled;
    std::chrono::steady_clock::time_point Start;
    std::chrono::steady_clock::time_point LastDrawn;
    bool Drawn = false;
    bool Visible = false;
};

} // namespace zirpax::batch
