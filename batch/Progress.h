#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace zirpax::batch {

// A time as hours, minutes and seconds, "0:01:20".
std::string ClockText(double seconds);

// How the progress is shown: not at all; one line redrawn in place on a terminal; or
// a line of its own every few seconds, for a log that a terminal's control characters
// would garble.
enum class TProgressMode
{
    Off,
    Redrawn,
    Lines,
};

// The progress of the runs: runs done, runs per second and time left, and at the end
// the total time.
class TProgressBar
{
public:
    TProgressBar(std::uint64_t total, std::FILE* stream, TProgressMode mode);

    // With --runs auto the total holds every configuration's most runs, and the runs
    // needed are estimated from the configurations finished instead.
    void SizeToPrecision(std::uint64_t configurations, std::uint64_t block);
    // A configuration reached its precision after `done` runs in all.
    void ConfigurationDone(std::uint64_t done);
    // The runs expected in all, once `done` are.
    std::uint64_t Expected(std::uint64_t done) const;

    // Redraws at most a few times a second, or writes a line every few seconds.
    void Update(std::uint64_t done);
    // Draws the final state with the total time and ends the line.
    void Finish(std::uint64_t done);
    // Takes the line away, before anything else is written to the same terminal.
    void Clear();

    // The text of the bar, for a given state, within `columns` - 1 columns (a line as
    // wide as the terminal would wrap on some terminals); no terminal needed.
    // `estimated`: the total is an estimate.
    static std::string Line(std::uint64_t done, std::uint64_t total, double seconds,
                            std::size_t columns = 80, bool estimated = false);
    // The last line: the runs done and how long they took.
    static std::string FinalLine(std::uint64_t done, double seconds, std::size_t columns = 80);
    // The width of the terminal on `fd`: as the terminal says, else $COLUMNS, else 80.
    static std::size_t TerminalColumns(int fd);

private:
    void Draw(std::uint64_t done, bool final);
    double Seconds() const;

    std::uint64_t Total;
    std::FILE* Stream;
    TProgressMode Mode;
    std::chrono::steady_clock::time_point Start;
    std::chrono::steady_clock::time_point LastDrawn;
    bool Drawn = false;
    bool Visible = false;
    // --runs auto: configurations in all and finished, the runs when the last finished.
    std::uint64_t Configurations = 0;
    std::uint64_t Block = 0;
    std::uint64_t Finished = 0;
    std::uint64_t RunsFinished = 0;
};

} // namespace zirpax::batch
