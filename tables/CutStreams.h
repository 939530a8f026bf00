#pragma once

namespace zirpax::tables {

// The descriptors of the streams a command reads or writes as it goes (standard output,
// pipes, FIFOs, devices, the tables merge reads). A signal handler may cut them all:
// each is pointed at /dev/null, so that no write or read loop, ours or zlib's or the C
// library's, can block on it again once the signal has ended the call under way. The
// command is being given up then, and the stream is incomplete anyway.
void WatchStream(int fd);
void UnwatchStream(int fd);
// Safe in a signal handler: only atomics and dup2.
void CutWatchedStreams() noexcept;

} // namespace zirpax::tables
