// Error numbers and the runtime's texts for them.
#include "platform/errors.h"

#include <cerrno>
#include <cstring>

#include "platform/flavour.h"
#include "platform/paths.h"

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
  // The prefix is a path in every report: named as the host spells it.
  std::string text =
      format_strerror(prefix.empty() ? prefix : host_path(prefix), error_text(err), kBuildFlavour);
  errno = err;
  return text;
}

}  // namespace platform
