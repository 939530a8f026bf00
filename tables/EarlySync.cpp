#include "EarlySync.h"

#include <cerrno>
#include <unistd.h>

namespace zirpax::tables {

TEarlySync::TEarlySync(int fd) : Fd(fd), Syncer([this] { Run(); }) {}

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

void TEarlySync::Run()
{
    std::unique_lock lock(Mutex);
    for (;;) {
        Wake.wait(lock, [this] { return Asked || Stopping; });
        if (Stopping)
            return;
        Asked = false;
        lock.unlock();
        if (::fdatasync(Fd) != 0)
            LastError.store(errno, std::memory_order_relaxed);
        lock.lock();
    }
}

} // namespace zirpax::tables
