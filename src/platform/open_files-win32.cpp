#include "platform/startup.h"

namespace platform {

// Windows sets no such low limit on the handles of a process.
void allow_many_open_files() {}

}  // namespace platform
