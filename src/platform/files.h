// The host layer: a file's status, a folder's names, a host file read whole,
// deleting and renaming.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct FileStatus {
  int64_t size = 0;
  int64_t mtime = 0;  // seconds since 1970
  bool is_directory = false;
  bool is_regular = false;      // neither a directory nor a device or pipe
  int64_t mtime_nanos = 0;      // the part of the time below a second
  uint64_t device = 0, id = 0;  // one file's identity on the host (0 when none)
};
// false (and the error number set) when the file cannot be examined.
bool file_stat(const std::string& dos_path, FileStatus* status);
bool file_exists(const std::string& dos_path);
// The names in the folder `dos_dir` (empty: the working folder), but `.` and
// `..`, as the host spells them; false (error number set) when the folder
// cannot be read.
bool list_folder(const std::string& dos_dir, std::vector<std::string>* names);
// Deletes a file; false (error number set) on failure.
bool file_unlink(const std::string& dos_path);
// Renames within the host; false (error number set) on failure.
bool file_rename(const std::string& from_dos, const std::string& to_dos);

// A file whose replacements (and the new files beside it) could not take its
// owner and group, since the run may not set them: they have its permissions
// and belong to the run's user. Each host path once, as met since the last
// call; none on Windows, where the replacement keeps the file's rights.
struct OwnerNotKept {
  std::string path;
  uint32_t uid = 0, gid = 0;
};
std::vector<OwnerNotKept> take_owners_not_kept();

}  // namespace platform
