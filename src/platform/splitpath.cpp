// Path splitting by the rule of the runtime's _splitpath.
#include "platform/paths.h"

namespace platform {

SplitPath _splitpath(const std::string& path) {
  SplitPath parts;
  size_t rest = 0;
  if (path.size() >= 2 && path[1] == ':') {
    parts.drive.assign(path, 0, 2);
    rest = 2;
  }
  // The last separator and the last dot, in one pass from the end (the log
  // scan splits every transfer's path several times).
  size_t last_separator = std::string::npos, dot = std::string::npos;
  for (size_t at = path.size(); at-- > 0;) {
    const char c = path[at];
    if (c == '\\' || c == '/') {
      last_separator = at;
      break;
    }
    if (c == '.' && dot == std::string::npos) dot = at;
  }
  size_t name_start = rest;
  if (last_separator != std::string::npos && last_separator >= rest) {
    parts.dir.assign(path, rest, last_separator + 1 - rest);
    name_start = last_separator + 1;
  }
  if (dot != std::string::npos && dot >= name_start) {
    parts.fname.assign(path, name_start, dot - name_start);
    parts.ext.assign(path, dot, std::string::npos);
  } else {
    parts.fname.assign(path, name_start, std::string::npos);
  }
  return parts;
}

size_t file_name_start(std::string_view path) {
  const size_t rest = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  for (size_t at = path.size(); at-- > rest;) {
    if (path[at] == '\\' || path[at] == '/') return at + 1;
  }
  return rest;
}

}  // namespace platform
