// The host layer: DOS paths mapped onto the host, the identity of a file or
// directory, and the parts of a path.
//
// The host layer stands in for the runtime of the platforms the system was
// made for: DOS paths (drive letters, backslashes, names without case) are
// mapped onto the host only here, at the file-access boundary; everywhere
// else the system compares and logs its own DOS texts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Maps a DOS path onto the host. On Windows the DOS path is the host's own
// and is returned as given, but a leading `X:` whose TLY_DRIVE_X is set and
// not empty, which is replaced by that folder (`C:\MAX` with TLY_DRIVE_C
// `D:\copy` is `D:\copy\MAX`). On a POSIX host `\` and `/` both separate
// components; a leading `X:` maps to the directory named by TLY_DRIVE_X (or the root);
// each component that does not exist as written is matched without regard
// to ASCII case against its directory (exact match first, else the first in
// byte order). A component that matches nothing is kept as written, so a new
// file is created under the name given. Directory listings and the resolved
// directories of rooted paths are cached (kept current by the directories'
// time stamps, by this layer's own changes and after every command), so a
// lookup into a download folder costs one look at the folder.
std::string host_path(const std::string& dos_path);
// The same, or false (error number set) when a folder on the way could not
// be read, which leaves the file's host name unknown.
bool host_path_checked(const std::string& dos_path, std::string* host_path);

// A text that is the same for every spelling of one file's path and differs
// between files, to tell whether two paths name one file: the host path on a
// POSIX host; on Windows the full path with long names, upper-cased, as the
// file system ignores case.
std::string file_identity(const std::string& dos_path);
// The same, false (error number set) when a folder on the way could not be
// looked at, so that the identity may be that of another spelling.
bool file_identity_checked(const std::string& dos_path, std::string* identity);

// A text that is the same for every spelling of one existing directory
// (relative or absolute, doubled separators, any case, through links) and
// differs between directories; empty when `dos_dir` names no directory
// (error number ENOENT or ENOTDIR) or cannot be examined (another error
// number). On a POSIX host the device and inode; on Windows as file_identity.
std::string directory_identity(const std::string& dos_dir);

// The pieces of a path by the rule of the runtime's `_splitpath`: drive is
// the letter and colon when the colon is the second character; dir runs up to
// and including the last `\` or `/`; ext is the rest from its last dot; fname
// lies between.
struct SplitPath {
  std::string drive, dir, fname, ext;
};
SplitPath _splitpath(const std::string& path);
// Where the file name (name and extension) of `path` begins by the same
// rule: behind the drive and the last separator. What stands before it is
// drive + dir. For the log scan, which needs these parts of every transfer.
size_t file_name_start(std::string_view path);

}  // namespace platform
