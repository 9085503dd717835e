// Standard output and the command interpreter on a POSIX host.
#include <cstdio>
#include <cstdlib>

#include "platform/host_fs.h"
#include "platform/platform.h"

namespace platform {

void console_line(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  // At once, so the lines stay in order with those of child processes.
  std::fflush(stdout);
}

int run_command(const std::string& command) {
  std::fflush(stdout);
  std::fflush(stderr);
  const int status = std::system(command.c_str());
  // The command may have created, renamed or deleted anything.
  host::forget_all_directories();
  return status;
}

}  // namespace platform
