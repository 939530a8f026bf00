/*
 * Turns a count of finished runs into one line of progress text and writes it to a stream. Update
 * limits how often anything is drawn, Draw asks Expected for the total and hands it with the
 * elapsed seconds to the static Line or FinalLine, and these pick the longest text that fits the
 * width. When precision decides the number of runs, SizeToPrecision must come before the first
 * update and ConfigurationDone feeds the estimate. Finish and Clear both end the visible line, so
 * whatever is written next starts clean.
 */
#include "Progress.h"

#include "runtime/Decimal.h"
#include "runtime/FixedText.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <sys/ioctl.h>
#include <unistd.h>

namespace zirpax::batch {

namespace {

constexpr std::size_t BarWidth = 30;
// Narrower than this, the bar gives way to the numbers.
constexpr std::size_t LeastBar = 5;
constexpr auto RedrawEvery = std::chrono::milliseconds(200);
constexpr auto LineEvery = std::chrono::seconds(5);

// Through FixedText: the line is the same under any locale.
std::string Rate(double rate)
{
    return FixedText(rate, 1) + " runs/s";
}

// The first of `texts` that fits `room` columns, else the last cut to fit.
std::string Fitting(std::initializer_list<std::string> texts, std::size_t room)
{
    for (const std::string& text : texts)
        if (text.size() <= room)
            return text;
    return std::prev(texts.end())->substr(0, room);
}

// "[####    ]" before `tail`, as wide as there is room for, or `tail` alone.
std::string WithBar(double fraction, const std::string& tail, std::size_t room)
{
    // The 3 counts both brackets and the space after them. A 40-column tail in 79 columns leaves
    // 36, so the bar takes its full 30; in 50 columns it shrinks to 7.
    if (tail.size() + 3 + LeastBar > room)
        return tail;
    const std::size_t width = std::min(BarWidth, room - tail.size() - 3);
    // Truncated, so the bar is full only once the fraction reaches 1: 0.99 of 30 fills 29.
    const auto filled =
        static_cast<std::size_t>(std::clamp(fraction, 0.0, 1.0) * static_cast<double>(width));
    std::string line(width + 3, ' ');
    line.front() = '[';
    line.replace(1, filled, filled, '#');
    line[width + 1] = ']';
    return line.append(tail);
}

} // namespace

TProgressBar::TProgressBar(std::uint64_t total, std::FILE* stream, TProgressMode mode)
    : Total(total), Stream(stream), Mode(mode), Start(std::chrono::steady_clock::now()),
      LastDrawn(Start)
{
}

void TProgressBar::SizeToPrecision(std::uint64_t configurations, std::uint64_t block)
{
    // A count above zero switches Expected from the fixed total to the estimate, and makes Draw
    // mark the total with "~".
    Configurations = configurations;
    Block = block;
}

void TProgressBar::ConfigurationDone(std::uint64_t done)
{
    ++Finished;
    RunsFinished = done;
}

std::uint64_t TProgressBar::Expected(std::uint64_t done) const
{
    // Also keeps the subtraction of Finished below from wrapping round.
    if (Configurations == 0)
        return Total;
    if (Finished >= Configurations)
        return done;
    // Each configuration still to come needs as many runs as those finished did on
    // average; the one under way at least what it played.
    const std::uint64_t current = done - std::min(done, RunsFinished);
    const double each = Finished > 0
                            ? static_cast<double>(RunsFinished) / static_cast<double>(Finished)
                            : static_cast<double>(std::max(Block, current));
    // With 4 configurations, 1 finished after 100 runs and 130 done, this gives 100 + max(100, 30)
    // + 2 * 100 = 400.
    const double expected = static_cast<double>(RunsFinished) +
                            std::max(each, static_cast<double>(current)) +
                            static_cast<double>(Configurations - Finished - 1) * each;
    // Never below what is done already, nor above the total, which holds the most runs possible,
    // unless more are done.
    return std::clamp(static_cast<std::uint64_t>(expected + 0.5), done, std::max(done, Total));
}

std::string TProgressBar::Line(std::uint64_t done, std::uint64_t total, double seconds,
                               std::size_t columns, bool estimated)
{
    // At least 2 columns are assumed, so that the unsigned subtraction leaves room for one
    // character even when given 0.
    const std::size_t room = std::max<std::size_t>(columns, 2) - 1;
    const double fraction = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1;
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    // No rate yet means no estimate, shown as "?"; the min keeps the difference from wrapping when
    // done exceeds the total.
    const std::string left =
        rate > 0 ? ClockText(static_cast<double>(total - std::min(done, total)) / rate) : "?";
    std::string runs = std::to_string(done);
    runs.append(estimated ? "/~" : "/").append(std::to_string(total));
    const std::string full = runs + " runs, " + Rate(rate) + ", " + left + " left";
    // The same test as in WithBar: the bar is dropped before any of the numbers are.
    if (full.size() + 3 + LeastBar <= room)
        return WithBar(fraction, full, room);
    return Fitting({full, runs + " runs, " + left + " left", runs + ", " + left, runs}, room);
}

std::string TProgressBar::FinalLine(std::uint64_t done, double seconds, std::size_t columns)
{
    const std::size_t room = std::max<std::size_t>(columns, 2) - 1;
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    const std::string runs = std::to_string(done) + "/" + std::to_string(done);
    const std::string total = ClockText(seconds) + " in all";
    return WithBar(
        1,
        Fitting({runs + " runs, " + Rate(rate) + ", " + total, runs + " runs, " + total, total},
                room),
        room);
}

std::size_t TProgressBar::TerminalColumns(int fd)
{
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    // Reached when the stream is no terminal or the terminal reports a width of zero.
    if (const char* columns = std::getenv("COLUMNS")) {
        unsigned width = 0;
        if (ReadDecimal(columns, width) == TDecimalFault::None && width > 0)
            return width;
    }
    return 80;
}

double TProgressBar::Seconds() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

void TProgressBar::Update(std::uint64_t done)
{
    if (Mode == TProgressMode::Off)
        return;
    const auto now = std::chrono::steady_clock::now();
    // The first redrawn line appears at once, as nothing is drawn yet; the first log line waits
    // five seconds, because LastDrawn begins at the start time.
    if (Mode == TProgressMode::Redrawn ? Drawn && now - LastDrawn < RedrawEvery
                                       : now - LastDrawn < LineEvery)
        return;
    LastDrawn = now;
    Draw(done, false);
}

void TProgressBar::Finish(std::uint64_t done)
{
    if (Mode == TProgressMode::Off)
        return;
    // Goes past the time limit of Update, so the final state is shown however recent the last
    // drawing was.
    Draw(done, true);
    if (Mode == TProgressMode::Redrawn)
        std::fputc('\n', Stream);
    std::fflush(Stream);
    Visible = false;
}

void TProgressBar::Clear()
{
    // Log lines never set Visible, so no control characters reach a log from here.
    if (!Visible)
        return;
    std::fputs("\r\x1b[K", Stream);
    std::fflush(Stream);
    Visible = false;
}

void TProgressBar::Draw(std::uint64_t done, bool final)
{
    const double seconds = Seconds();
    const std::uint64_t expected = Expected(done);
    if (Mode == TProgressMode::Lines) {
        // A log's lines are never redrawn: they name the tool, as its messages do.
        std::string line = final ? std::to_string(done) + " runs in " + ClockText(seconds)
                                 : Line(done, expected, seconds, 1000, Configurations > 0);
        // At 1000 columns Line puts a bar in front; a log keeps only the numbers behind it.
        if (line.front() == '[')
            line.erase(0, line.find("] ") + 2);
        std::fprintf(Stream, "zirpax-batch: %s\n", line.c_str());
        std::fflush(Stream);
        return;
    }
    const std::size_t columns = TerminalColumns(::fileno(Stream));
    const std::string line = final ? FinalLine(done, seconds, columns)
                                   : Line(done, expected, seconds, columns, Configurations > 0);
    // Carriage return and erase-to-end: the line redraws in place.
    std::fprintf(Stream, "\r%s\x1b[K", line.c_str());
    std::fflush(Stream);
    Drawn = true;
    Visible = true;
}

std::string ClockText(double seconds)
{
    // Rounded to whole seconds before splitting, so that 59.6 becomes 0:01:00 and not 0:00:60.
    const auto whole = static_cast<long long>(seconds + 0.5);
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
    return text.data();
}

} // namespace zirpax::batch
