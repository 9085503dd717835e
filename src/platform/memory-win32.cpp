#include "platform/startup.h"
#include "platform/work_beside.h"

namespace platform {

// The Windows heap keeps freed memory by itself.
void keep_freed_memory() {}

// The Windows heap is left as it is.
void prepare_thread_heap() {}

}  // namespace platform
