// Tasks done in turn on one thread beside the caller (POSIX hosts: their
// own disk works beside, see Disk::works_beside).
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/disk.h"
#include "platform/work_beside.h"

namespace platform {

struct WorkInTurn::Thread {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::function<void()>> tasks;
  size_t done = 0;
  bool closing = false;
  std::thread thread;

  void run() {
    prepare_thread_heap();  // the tasks fill catalogues' worth of memory
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return closing || !tasks.empty(); });
      if (tasks.empty()) return;
      std::function<void()> task = std::move(tasks.front());
      tasks.pop_front();
      lock.unlock();
      task();
      task = nullptr;  // what the task held goes before it counts as done
      lock.lock();
      ++done;
      changed.notify_all();
    }
  }
};

WorkInTurn::WorkInTurn() = default;

WorkInTurn::~WorkInTurn() {
  if (!thread_) return;
  {
    std::lock_guard<std::mutex> lock(thread_->mutex);
    thread_->closing = true;
  }
  thread_->changed.notify_all();
  thread_->thread.join();
}

void WorkInTurn::add(std::function<void()> task) {
  if (added_ == 0 && disk().works_beside()) {
    auto thread = std::make_unique<Thread>();
    try {
      thread->thread = std::thread([raw = thread.get()] { raw->run(); });
      thread_ = std::move(thread);
    } catch (const std::system_error&) {
      // No thread: every task runs at once.
    }
  }
  ++added_;
  if (!thread_) {
    task();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(thread_->mutex);
    thread_->tasks.push_back(std::move(task));
  }
  thread_->changed.notify_all();
}

size_t WorkInTurn::done() const {
  if (!thread_) return added_;
  std::lock_guard<std::mutex> lock(thread_->mutex);
  return thread_->done;
}

void WorkInTurn::wait_for(size_t count) {
  if (!thread_) return;
  std::unique_lock<std::mutex> lock(thread_->mutex);
  thread_->changed.wait(lock, [this, count] { return thread_->done >= count; });
}

}  // namespace platform
