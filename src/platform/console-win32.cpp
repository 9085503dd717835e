// Whether standard error is a console window, on Windows.
#include <io.h>

#include <cstdio>

#include "platform/console.h"

namespace platform {

bool stderr_is_tty() {
  return _isatty(_fileno(stderr)) != 0;
}

bool stdout_is_tty() {
  return _isatty(_fileno(stdout)) != 0;
}

}  // namespace platform
