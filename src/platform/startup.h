// The host layer: the process's start-up settings (allocator, open files).
#pragma once

namespace platform {

// Asks the allocator to keep what the program frees for its next use: a log
// scan frees and allocates again a part's worth of transfers, and memory
// given back to the system is cleared anew, page by page, when it returns.
// The calling thread's heap is prepared as by prepare_thread_heap().
void keep_freed_memory();

// Raises the number of files the program may hold open to what the host
// allows: a batch holds every catalogue's new content and backup open until
// all are flushed, hundreds of files where a POSIX host's usual soft limit
// is 1,024.
void allow_many_open_files();

}  // namespace platform
