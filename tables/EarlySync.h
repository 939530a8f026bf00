#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zirpax::tables {

// A file's bytes made durable in the background while the file grows: a thread of its
// own syncs the file's data each time it is asked, so that the sync at the end, before
// the rename, finds little left. Why a sync and not only the start of the disk's
// writing (sync_file_range): a disk with a cache of its own (here, a virtual machine's,
// in its host) takes the pages at once and holds them until a sync flushes its cache,
// which for a table of 25 MB took 25 ms at the end of the command. Asked again while it
// syncs, it syncs once more after.
class TEarlySync
{
public:
    // `fd` must stay open until this is gone.
    explicit TEarlySync(int fd);
    // Waits for a sync under way.
    ~TEarlySync();
    TEarlySync(const TEarlySync&) = delete;
    TEarlySync& operator=(const TEarlySync&) = delete;

    void Ask();
    // The whole file, data and metadata (fsync), on the syncer's thread while the caller
    // does other work; WaitWhole waits for it and gives its errno, 0 when it held.
    void AskWhole();
    int WaitWhole();
    // The errno of the last sync that failed, 0 while none has; a file synced again at
    // its end sees it there too.
    int Error() const { return LastError.load(std::memory_order_relaxed); }

private:
    void Run();

    int Fd;
    std::mutex Mutex;
    std::condition_variable Wake;
    bool Asked = false;
    bool Stopping = false;
    bool WholePending = false;
    bool WholeDone = false;
    int WholeError = 0;
    std::condition_variable Done;
    std::atomic<int> LastError{0};
    std::thread Syncer; // started once the rest is ready, with every signal held
};

} // namespace zirpax::tables
