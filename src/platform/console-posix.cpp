// Whether standard error is a terminal, on a POSIX host.
#include <unistd.h>

#include "platform/console.h"

namespace platform {

bool stderr_is_tty() {
  return ::isatty(STDERR_FILENO) == 1;
}

bool stdout_is_tty() {
  return ::isatty(STDOUT_FILENO) == 1;
}

}  // namespace platform
