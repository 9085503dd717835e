// The waiting for a run's lock, the same on every host.
#include <chrono>
#include <thread>

#include "platform/paths.h"
#include "platform/run_lock.h"

namespace platform {

// Polls try_all with a 100 ms pause between attempts, opening the files afresh each time, until
// one pass succeeds or the deadline is reached.
bool RunLock::lock(const std::vector<std::string>& dos_paths, int wait_seconds,
                   const std::function<void(const std::string& busy_path)>& waiting,
                   std::string* busy_path) {
  // Locks still held from an earlier call would clash with the newly opened handles, and this
  // object would find itself busy.
  release();
  std::vector<std::string> host_paths;
  for (const std::string& path : dos_paths) host_paths.push_back(host_path(path));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(wait_seconds);
  bool told = false;
  for (;;) {
    if (try_all(host_paths, busy_path)) return true;
    // Tested after the attempt, so a wait of 0 still tries once.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (!told && waiting) waiting(*busy_path);
    told = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace platform
