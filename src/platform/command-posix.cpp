// The command interpreter on a POSIX host.
#include <cstdio>
#include <cstdlib>

#include "platform/command.h"
#include "platform/host_fs.h"

namespace platform {

int run_command(const std::string& command) {
  std::fflush(stdout);
  std::fflush(stderr);
  const int status = std::system(command.c_str());
  // The command may have created, renamed or deleted anything.
  host::forget_all_directories();
  return status;
}

}  // namespace platform
