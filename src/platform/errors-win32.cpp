// Windows error codes as the runtime's error numbers.
#include <windows.h>

#include <cerrno>

#include "platform/host_win32.h"

namespace platform {
namespace host {

// Sorts a Windows error code into one of a few errno values through a single switch and stores it
// in errno, returning nothing. Call it only after a failure: code 0 is not listed, so even success
// would leave EINVAL behind.
void set_errno_from_windows(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_NO_MORE_FILES:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
      // FileReplacer::find_target() goes on when errno is ENOENT, taking the target as absent, so
      // a code added to this group lets a replacement proceed.
      errno = ENOENT;
      break;
    case ERROR_TOO_MANY_OPEN_FILES:
      errno = EMFILE;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
    case ERROR_FAIL_I24:
    case ERROR_DRIVE_LOCKED:
    case ERROR_LOCK_FAILED:
      // A file another program holds open or locked ends up here too, indistinguishable from
      // missing permission.
      errno = EACCES;
      break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      // open_new_temporary() tries another random name only on EEXIST; any other value ends its
      // loop.
      errno = EEXIST;
      break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NOT_ENOUGH_QUOTA:
      errno = ENOMEM;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      errno = ENOSPC;
      break;
    case ERROR_DIR_NOT_EMPTY:
      errno = ENOTEMPTY;
      break;
    case ERROR_NOT_SAME_DEVICE:
      errno = EXDEV;
      break;
    case ERROR_INVALID_HANDLE:
      errno = EBADF;
      break;
    case ERROR_BROKEN_PIPE:
      errno = EPIPE;
      break;
    default:
      errno = EINVAL;
      break;
  }
}

}  // namespace host
}  // namespace platform
