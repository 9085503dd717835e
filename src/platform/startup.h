// The host layer: the process's start-up settings (allocator, open files).
#pragma once

namespace platform {

// Asks the allocator to keep what the program frees for its next use: a log
// scan frees and allocates again a part's worth of transfers, and memory
// given back to the system is cleared anew, page by page, when it returns.
// The heap is also backed by large pages where the host offers them
// (Linux's transparent huge pages): a log scan fills tens of megabytes of
// fresh memory, and each 4 kB page of it costs a fault of its own.
void keep_freed_memory();

// Raises the number of files the program may hold open to what the host
// allows: a batch holds every catalogue's new content and backup open until
// all are flushed, hundreds of files where a POSIX host's usual soft limit
// is 1,024.
void allow_many_open_files();

}  // namespace platform
