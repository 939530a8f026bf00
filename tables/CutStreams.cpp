#include "CutStreams.h"

#include <atomic>
#include <fcntl.h>
#include <unistd.h>

namespace zirpax::tables {

namespace {

// A fixed table, so that the handler neither allocates nor locks; a command watches a
// few streams and each of merge's tables in turn. A slot holds fd + 1, 0 when free.
constexpr int Slots = 64;
std::atomic<int> Watched[Slots];
std::atomic<int> Null{-1};
static_assert(std::atomic<int>::is_always_lock_free);

} // namespace

void WatchStream(int fd)
{
    if (Null.load() < 0)
        Null.store(::open("/dev/null", O_RDWR | O_CLOEXEC));
    for (std::atomic<int>& slot : Watched) {
        int free = 0;
        if (slot.compare_exchange_strong(free, fd + 1))
            return;
    }
}

void UnwatchStream(int fd)
{
    for (std::atomic<int>& slot : Watched) {
        int held = fd + 1;
        if (slot.compare_exchange_strong(held, 0))
            return;
    }
}

void CutWatchedStreams() noexcept
{
    const int null = Null.load();
    if (null < 0)
        return;
    for (std::atomic<int>& slot : Watched)
        if (const int held = slot.load(); held > 0)
            ::dup2(null, held - 1);
}

} // namespace zirpax::tables
