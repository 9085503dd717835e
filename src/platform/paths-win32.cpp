// Paths on Windows are the system's own: drive letters, both separators and
// names without case are the file system's business.
#include "platform/platform.h"

namespace platform {

std::string host_path(const std::string& dos_path) {
  return dos_path;
}

}  // namespace platform
