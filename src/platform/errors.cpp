// Error numbers and the runtime's texts for them.
#include "platform/errors.h"

#include <cerrno>
#include <cstring>

#include "platform/flavour.h"

namespace platform {

int last_error() {
  return errno;
}

void set_last_error(int err) {
  errno = err;
}

std::string error_text(int err) {
  return std::strerror(err);
}

std::string _strerror(const std::string& prefix) {
  const int err = errno;
  std::string text = format_strerror(prefix, error_text(err), kBuildFlavour);
  errno = err;
  return text;
}

}  // namespace platform
