// Internal pieces of the host layer shared by its Windows files.
#pragma once

#include <string>

namespace platform {
namespace host {

// Sets the runtime's error number for a Windows error code (GetLastError()),
// as the runtime does for its own calls, so that _strerror() gives the
// runtime's text for it.
void set_errno_from_windows(unsigned long code);

// The full path of `path` (GetFullPathName: drive, `\` separators, no `.`
// or `..`); `path` itself when Windows cannot tell it.
std::string full_path(const std::string& path);

}  // namespace host
}  // namespace platform
