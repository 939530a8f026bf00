#include "EarlySync.h"

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <unistd.h>

namespace zirpax::tables {

namespace {

// Every signal held back while the syncer starts, so that it starts with them all held
// and never runs a handler: an interrupt reaches the threads that act on it, never one
// that only syncs (the outputs' renames hold interrupts back on their own thread alone).
class TAllSignalsHeld
{
public:
    TAllSignalsHeld()
    {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &Previous);
    }
    ~TAllSignalsHeld() { pthread_sigmask(SIG_SETMASK, &Previous, nullptr); }
    TAllSignalsHeld(const TAllSignalsHeld&) = delete;
    TAllSignalsHeld& operator=(const TAllSignalsHeld&) = delete;

private:
    sigset_t Previous;
};

} // namespace

TEarlySync::TEarlySync(int fd) : Fd(fd)
{
    const TAllSignalsHeld held;
    Syncer = std::thread([this] { Run(); });
}

TEarlySync::~TEarlySync()
{
    {
        const std::lock_guard lock(Mutex);
        Stopping = true;
    }
    Wake.notify_one();
    Syncer.join();
}

void TEarlySync::Ask()
{
    {
        const std::lock_guard lock(Mutex);
        Asked = true;
    }
    Wake.notify_one();
}

void TEarlySync::AskWhole()
{
    {
        const std::lock_guard lock(Mutex);
        WholePending = true;
    }
    Wake.notify_one();
}

int TEarlySync::WaitWhole()
{
    std::unique_lock lock(Mutex);
    Done.wait(lock, [this] { return WholeDone; });
    return WholeError;
}

void TEarlySync::Run()
{
    std::unique_lock lock(Mutex);
    for (;;) {
        Wake.wait(lock, [this] { return Asked || WholePending || Stopping; });
        if (Stopping)
            return;
        if (WholePending) {
            // The last sync, which takes in any asked before it.
            WholePending = false;
            Asked = false;
            lock.unlock();
            const int error = ::fsync(Fd) == 0 ? 0 : errno;
            lock.lock();
            WholeError = error;
            WholeDone = true;
            Done.notify_all();
            continue;
        }
        Asked = false;
        lock.unlock();
        if (::fdatasync(Fd) != 0)
            LastError.store(errno, std::memory_order_relaxed);
        lock.lock();
    }
}

} // namespace zirpax::tables
