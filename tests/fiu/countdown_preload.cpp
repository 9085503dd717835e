// Preloaded with libfiu's POSIX wrappers into a real program: counts the
// file calls the program makes and fails one of them.
//   TLY_FIU_FAIL_AT  the call to fail with EIO, from 1 (unset or 0: none)
//   TLY_FIU_REPORT   a file that gets, at the end of the program, the number
//                    of calls and whether the failure happened
#include <fiu-control.h>
#include <fiu.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

long g_calls = 0;
long g_fail_at = 0;
bool g_fired = false;

int countdown(const char*, int*, void** failinfo, unsigned*) {
  ++g_calls;
  if (g_calls != g_fail_at) return 0;
  g_fired = true;
  *failinfo = reinterpret_cast<void*>(static_cast<long>(EIO));
  return 1;
}

// The wrapped calls that the program's file operations use (libfiu wraps
// neither stat, lseek, openat, renameat, linkat nor mkstemp).
const char* const kPoints[] = {
    "posix/io/oc/open",     "posix/io/oc/close",    "posix/io/rw/read",
    "posix/io/rw/write",    "posix/io/sync/fsync",  "posix/io/sync/fdatasync",
    "posix/io/dir/opendir", "posix/io/dir/readdir", "posix/io/dir/closedir",
    "posix/io/dir/unlink",  "posix/io/dir/rename",
};

__attribute__((constructor)) void start() {
  const char* at = std::getenv("TLY_FIU_FAIL_AT");
  g_fail_at = at != nullptr ? std::atol(at) : 0;
  fiu_init(0);
  for (const char* point : kPoints) fiu_enable_external(point, 1, nullptr, 0, countdown);
}

__attribute__((destructor)) void finish() {
  const char* report = std::getenv("TLY_FIU_REPORT");
  if (report == nullptr) return;
  fiu_disable("posix/io/oc/open");
  fiu_disable("posix/io/rw/write");
  fiu_disable("posix/io/oc/close");
  if (std::FILE* file = std::fopen(report, "w")) {
    std::fprintf(file, "%ld %d\n", g_calls, g_fired ? 1 : 0);
    std::fclose(file);
  }
}

}  // namespace
