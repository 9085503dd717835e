// Standard output.
#include <cstdio>

#include "platform/platform.h"

namespace platform {

void console_line(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  // At once, so the lines stay in order with those of child processes.
  std::fflush(stdout);
}

}  // namespace platform
