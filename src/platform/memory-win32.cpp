#include "platform/platform.h"

namespace platform {

// The Windows heap keeps freed memory by itself.
void keep_freed_memory() {}

}  // namespace platform
