#include <cstdlib>  // defines __GLIBC__ on a GNU system
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/platform.h"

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
#endif
}

}  // namespace platform
