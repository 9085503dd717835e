#include "platform/disk.h"
#include "platform/platform.h"

namespace platform {

WorkBeside::WorkBeside(const std::function<void()>& work)
    : wait_(disk().start_beside([work] {
        prepare_thread_heap();  // the work fills a log part's worth of memory
        work();
      })) {}

void WorkBeside::wait() {
  if (!wait_) return;
  wait_();
  wait_ = nullptr;
}

}  // namespace platform
