/*
 * Starts work through the disk and keeps the function that waits for it.
 */
#include "platform/work_beside.h"

#include "platform/disk.h"

namespace platform {

WorkBeside::WorkBeside(const std::function<void()>& work, Memory memory)
    : wait_(disk().start_beside([work, memory] {
        if (memory == Memory::kMuch) prepare_thread_heap();
        work();
      })) {}

bool WorkBeside::runs_beside() {
  return disk().works_beside();
}

void WorkBeside::wait() {
  if (!wait_) return;
  wait_();
  // Emptied so that the destructor's wait() after an explicit one does nothing.
  wait_ = nullptr;
}

}  // namespace platform
