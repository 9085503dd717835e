// The host layer: the lock that keeps two runs over one BBS apart.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Locks files for the life of the object, or of the process: the host
// releases the lock when its holder ends, killed too, so nothing is left to
// clean up. The lock takes no byte that a reader or writer needs (POSIX: a
// whole-file flock, apart from the record locks other programs take;
// Windows: one byte far past the file's end), so the BBS and the mailers go
// on reading and appending; only another run that asks for it waits.
class RunLock {
 public:
  RunLock() = default;
  ~RunLock() { release(); }
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  // Locks every file of `dos_paths` that exists (two names of one file are
  // one lock). While another process holds one of them, `waiting` is told
  // its name once and the lock is asked for again until `wait_seconds` have
  // passed. False when the time ran out (`*busy_path` names the file held);
  // nothing is held then.
  bool lock(const std::vector<std::string>& dos_paths, int wait_seconds,
            const std::function<void(const std::string& busy_path)>& waiting,
            std::string* busy_path);
  void release();

 private:
  // Whether every file was locked now; false with the file another holds.
  bool try_all(const std::vector<std::string>& host_paths, std::string* busy_path);
  std::vector<intptr_t> handles_;  // the host's handles of the locked files
};

}  // namespace platform
