// The command interpreter on Windows: the runtime's system() starts cmd.exe
// (COMSPEC) and waits for it.
#include <cstdio>
#include <cstdlib>

#include "platform/command.h"

namespace platform {

int run_command(const std::string& command) {
  std::fflush(stdout);
  std::fflush(stderr);
  return std::system(command.c_str());
}

}  // namespace platform
