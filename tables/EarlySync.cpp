#include "EarlySync.h"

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
        (void)::fdatasync(Fd);
        lock.lock();
    }
}

} // namespace zirpax::tables
