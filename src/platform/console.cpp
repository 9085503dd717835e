// Standard output.
#include <cstdio>

#include "platform/platform.h"

namespace platform {

// Buffered by the runtime (by line on a terminal); commands flush it before
// they start, so the lines stay in order with those of child processes.
void console_line(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

void console_flush() {
  std::fflush(stdout);
}

}  // namespace platform
