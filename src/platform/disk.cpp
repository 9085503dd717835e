// The disk in use, and the writing of a whole buffer through it.
#include "platform/disk.h"

#include <cerrno>

namespace platform {
namespace {

// Calls go to the replacement disk while one is set, else to the host's, and the default batch
// calls loop over the virtual single ones. The pointer is borrowed, so a replacement must outlive
// its use.
Disk* g_disk = nullptr;

}  // namespace

Disk& disk() {
  return g_disk != nullptr ? *g_disk : host_disk();
}

void use_disk(Disk* replacement) {
  g_disk = replacement;
}

bool Disk::link(const std::string&, const std::string&) {
  errno = ENOTSUP;
  return false;
}

void Disk::flush_each(const std::vector<int>& handles, std::vector<int>* errors) {
  errors->assign(handles.size(), 0);
  for (size_t at = 0; at < handles.size(); ++at) {
    // Zero in `errors` means success, so a failure that left errno at 0 is stored as EIO; the loop
    // still goes on to the remaining handles.
    if (!flush(handles[at])) (*errors)[at] = errno != 0 ? errno : EIO;
  }
}

void Disk::flush_each_folder(const std::vector<std::string>& dirs, std::vector<int>* errors) {
  errors->assign(dirs.size(), 0);
  for (size_t at = 0; at < dirs.size(); ++at) {
    if (!flush_folder(dirs[at])) (*errors)[at] = errno != 0 ? errno : EIO;
  }
}

void Disk::rename_each(const std::vector<std::pair<std::string, std::string>>& moves,
                       std::vector<int>* errors) {
  errors->assign(moves.size(), 0);
  for (size_t at = 0; at < moves.size(); ++at) {
    if (!rename(moves[at].first, moves[at].second)) (*errors)[at] = errno != 0 ? errno : EIO;
  }
}

// With size 10 and a first write of 4, data moves on by 4 and 6 remain; size 0 succeeds without a
// write. After a failure, the bytes already taken stay written.
bool write_all(Disk& disk, int handle, const char* data, size_t size) {
  while (size > 0) {
    const int64_t n = disk.write(handle, data, size);
    if (n < 0) return false;
    if (n == 0) {
      // Nothing taken and no error: the disk is full.
      errno = ENOSPC;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace platform
