// The error report text of the two programs.
#include "platform/errors.h"
#include "platform/flavour.h"

namespace platform {

std::string format_strerror(const std::string& prefix, const std::string& text, Flavour flavour) {
  if (flavour == Flavour::Win32) {
    // The Windows runtime ends its text with a line feed and drops ": "
    // when there is no prefix.
    if (prefix.empty()) return text + "\n";
    return prefix + ": " + text + "\n";
  }
  return prefix + ": " + text;
}

}  // namespace platform
