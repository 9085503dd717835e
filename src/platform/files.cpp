// File questions answered the same way on every host.
#include "platform/platform.h"

namespace platform {

bool file_exists(const std::string& dos_path) {
  return file_stat(dos_path, nullptr);
}

}  // namespace platform
