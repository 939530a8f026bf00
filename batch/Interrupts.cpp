#include "Interrupts.h"

#include "tables/CutStreams.h"

#include <cerrno>
#include <pthread.h>

namespace zirpax::batch {

namespace {

constexpr int Caught[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Set by the handler; lock-free atomics are safe to store there.
std::atomic<bool> Asked{false};
std::atomic<int> Signal{0};
pthread_t MainThread;
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

extern "C" void OnInterrupt(int signal)
{
    const int saved = errno;
    int none = 0;
    Signal.compare_exchange_strong(none, signal);
    Asked.store(true);
    tables::CutWatchedStreams();
    // Only the main thread blocks in calls that must end; pthread_kill and pthread_self
    // may be called in a handler.
    if (!pthread_equal(pthread_self(), MainThread))
        pthread_kill(MainThread, signal);
    errno = saved;
}

sigset_t CaughtSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : Caught)
        sigaddset(&set, signal);
    return set;
}

} // namespace

void CatchInterrupts()
{
    MainThread = pthread_self();
    struct sigaction action
    {
    };
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a blocked call returns EINTR
    for (const int signal : Caught)
        sigaction(signal, &action, nullptr);
}

const std::atomic<bool>& InterruptFlag()
{
    return Asked;
}

bool InterruptAsked()
{
    return Asked.load();
}

int InterruptSignal()
{
    return Signal.load();
}

TInterruptsHeld::TInterruptsHeld()
{
    const sigset_t set = CaughtSet();
    pthread_sigmask(SIG_BLOCK, &set, &Previous);
}

TInterruptsHeld::~TInterruptsHeld()
{
    pthread_sigmask(SIG_SETMASK, &Previous, nullptr);
}

} // namespace zirpax::batch
