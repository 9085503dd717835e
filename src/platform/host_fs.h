// Internal pieces of the host layer shared by its POSIX files.
#pragma once

#include <string>

namespace platform {
namespace host {

// The directory that holds `host_path` ("." for a bare name, "/" for a name
// in the root).
std::string parent_directory(const std::string& host_path);

// Drops the cached listing of the directory that holds `host_path`; called
// whenever this layer creates, renames or deletes a file there.
void forget_directory_of(const std::string& host_path);
// Drops every cached listing, e.g. after a command may have changed anything.
void forget_all_directories();

}  // namespace host
}  // namespace platform
