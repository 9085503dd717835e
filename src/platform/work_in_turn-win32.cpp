// Tasks done in turn: on Windows at once, as all work beside the program
// (the disk there does nothing beside the caller).
#include "platform/work_beside.h"

namespace platform {

struct WorkInTurn::Thread {};

WorkInTurn::WorkInTurn() = default;
WorkInTurn::~WorkInTurn() = default;

void WorkInTurn::add(std::function<void()> task) {
  ++added_;
  task();
}

size_t WorkInTurn::done() const {
  return added_;
}

void WorkInTurn::wait_for(size_t count) {
  (void)count;
}

}  // namespace platform
