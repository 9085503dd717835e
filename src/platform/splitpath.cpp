// Path splitting by the rule of the runtime's _splitpath.
#include "platform/platform.h"

namespace platform {

SplitPath _splitpath(const std::string& path) {
  SplitPath parts;
  size_t rest = 0;
  if (path.size() >= 2 && path[1] == ':') {
    parts.drive = path.substr(0, 2);
    rest = 2;
  }
  const size_t last_separator = path.find_last_of("\\/");
  size_t name_start = rest;
  if (last_separator != std::string::npos && last_separator >= rest) {
    parts.dir = path.substr(rest, last_separator + 1 - rest);
    name_start = last_separator + 1;
  }
  const size_t dot = path.find_last_of('.');
  if (dot != std::string::npos && dot >= name_start) {
    parts.fname = path.substr(name_start, dot - name_start);
    parts.ext = path.substr(dot);
  } else {
    parts.fname = path.substr(name_start);
  }
  return parts;
}

}  // namespace platform
