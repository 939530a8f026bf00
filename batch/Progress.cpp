/*
 * Shows progress as one terminal line that is redrawn in place. Update limits how often Draw runs,
 * Draw prints the text made by Line, and Finish or Clear ends or erases it; Visible records
 * whether a bar is on the screen to be erased.
 */
#include "Progress.h"

#include <array>

namespace zirpax::batch {

namespace {

constexpr int BarWidth = 30;

std::string Clock(double seconds)
{
    // Rounds to the nearest second: 3725.6 becomes 3726, shown as 1:02:06.
    const auto whole = static_cast<long long>(seconds + 0.5);
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
    return text.data();
}

} // namespace

TProgressBar::TProgressBar(std::uint64_t total, std::FILE* stream, bool enabled)
    : Total(total), Stream(stream), Enabled(enabled), Start(std::chrono::steady_clock::now()),
      LastDrawn(Start)
{
}

// The rate is the average since the start. With 25 of 100 runs after 50 seconds, 7 of 30 cells are
// filled, the rate is 0.5 and 0:02:30 is left. A total of 0 shows a full bar, and a rate of 0
// shows "?". The subtraction is unsigned, so done must not exceed total.
std::string TProgressBar::Line(std::uint64_t done, std::uint64_t total, double seconds)
{
    const double fraction = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1;
    const int filled = static_cast<int>(fraction * BarWidth);
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    const std::string left =
        rate > 0 ? Clock(static_cast<double>(total - done) / rate) : std::string("?");
    std::array<char, 128> text{};
    std::snprintf(text.data(), text.size(), "[%s%s] %llu/%llu runs, %.1f runs/s, %s left",
                  std::string(static_cast<std::size_t>(filled), '#').c_str(),
                  std::string(static_cast<std::size_t>(BarWidth - filled), ' ').c_str(),
                  static_cast<unsigned long long>(done), static_cast<unsigned long long>(total),
                  rate, left.c_str());
    return text.data();
}

void TProgressBar::Update(std::uint64_t done)
{
    if (!Enabled)
        return;
    const auto now = std::chrono::steady_clock::now();
    // The first call draws at once; later ones wait 200 ms.
    if (Drawn && now - LastDrawn < std::chrono::milliseconds(200))
        return;
    LastDrawn = now;
    Draw(done);
}

void TProgressBar::Finish(std::uint64_t done)
{
    if (!Enabled)
        return;
    // Ignores the interval, so the final count is shown.
    Draw(done);
    std::fputc('\n', Stream);
    std::fflush(Stream);
    Visible = false;
}

void TProgressBar::Clear()
{
    if (!Visible)
        return;
    std::fputs("\r\x1b[K", Stream);
    std::fflush(Stream);
    Visible = false;
}

void TProgressBar::Draw(std::uint64_t done)
{
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    // Carriage return and erase-to-end: the line redraws in place.
    std::fprintf(Stream, "\r%s\x1b[K", Line(done, Total, seconds).c_str());
    // Without a newline, a buffered stream could hold the text back.
    std::fflush(Stream);
    Drawn = true;
    Visible = true;
}

} // namespace zirpax::batch
