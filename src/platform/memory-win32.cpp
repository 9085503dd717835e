#include "platform/startup.h"
#include "platform/startup.h"

namespace platform {

// The Windows heap keeps freed memory by itself.
void keep_freed_memory() {}

// The Windows heap is left as it is.

}  // namespace platform
