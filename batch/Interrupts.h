#pragma once

#include <atomic>
#include <csignal>

namespace zirpax::batch {

// SIGINT, SIGTERM, SIGHUP and SIGPIPE end a command the same way: a flag that the
// workers read between steps, and any blocking call of the main thread (the open of a
// FIFO, a read, a write to a full pipe) cut short with EINTR, as the handlers do not
// ask for a restart. A signal that lands on another thread is passed to the main one,
// and the streams under way are cut (tables/CutStreams.h), so that a loop that goes on
// writing the rest of a buffer cannot block again.
void CatchInterrupts();

// Set once one of them came.
const std::atomic<bool>& InterruptFlag();
bool InterruptAsked();
// The first that came, or 0.
int InterruptSignal();

// Holds the four back while the finished files are renamed into place, so an interrupt
// comes before all of them or after all of them.
class TInterruptsHeld
{
public:
    TInterruptsHeld();
    ~TInterruptsHeld();
    TInterruptsHeld(const TInterruptsHeld&) = delete;
    TInterruptsHeld& operator=(const TInterruptsHeld&) = delete;

private:
    sigset_t Previous;
};

} // namespace zirpax::batch
