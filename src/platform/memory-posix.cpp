#include <cstdlib>  // defines __GLIBC__ on a GNU system
#ifdef __GLIBC__
#include <malloc.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#endif

#include "platform/startup.h"
#include "platform/startup.h"

namespace platform {

void keep_freed_memory() {
#ifdef __GLIBC__
  // Up to 32 MB stay with the program rather than go back to the system;
  // blocks of that size come from the heap, not from a mapping of their own.
  constexpr int kKept = 32 * 1024 * 1024;
  mallopt(M_TRIM_THRESHOLD, kKept);
  mallopt(M_MMAP_THRESHOLD, kKept);
  // No "fast bins": the log scan frees tens of thousands of small blocks
  // among catalogue-sized ones, and every large block freed or taken then
  // had the allocator go over all the small ones held back in them (a tenth
  // of the scan's time); the per-thread cache still keeps small blocks
  // cheap.
  mallopt(M_MXFAST, 0);
  // A block of this size is taken from the heap (below the mapping
  // threshold set above), marked for large pages and given back; the heap
  // keeps it (below the trim threshold) and hands it out again, so what is
  // taken from it later faults in 2 MB at a time: a log scan fills tens of
  // megabytes of fresh memory, and each 4 kB page would cost a fault.
  constexpr size_t kRoom = 30 * 1024 * 1024;
  constexpr uintptr_t kLargePage = 2 * 1024 * 1024;
  void* room = malloc(kRoom);
  if (room == nullptr) return;
  const uintptr_t first = reinterpret_cast<uintptr_t>(room);
  const uintptr_t start = (first + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t end = (first + kRoom) & ~(kLargePage - 1);
  const int saved_errno = errno;
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  errno = saved_errno;
  free(room);
#endif
}

}  // namespace platform
