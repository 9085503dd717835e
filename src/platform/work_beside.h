// The host layer: work done beside the caller, on a thread of its own where
// the disk allows, and the heap of such a thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace platform {

// Work done beside the caller until wait() or the end of the object's life:
// `work` reads through the disk and touches nothing the caller uses meanwhile.
// The host's own disk of a POSIX host runs it on a thread of its own; other
// disks (Windows, the test disks) run it at once, in the constructor, so
// that the order of their operations stays fixed.
class WorkBeside {
 public:
  // How much memory the work fills: a log part's worth (its thread's heap
  // is prepared for large pages, see prepare_thread_heap) or little (the
  // first large page would cost more than all the work's small pages).
  enum class Memory { kMuch, kLittle };
  explicit WorkBeside(const std::function<void()>& work, Memory memory = Memory::kMuch);
  ~WorkBeside() { wait(); }
  WorkBeside(const WorkBeside&) = delete;
  WorkBeside& operator=(const WorkBeside&) = delete;
  void wait();
  // Whether work runs on a thread of its own here, not at once.
  static bool runs_beside();

 private:
  std::function<void()> wait_;
};

// Tasks done one after another, in the order given, on one thread beside
// the caller: the catalogues' reading ahead and their new contents' writing
// out while the caller works on the next. Every task touches only what was
// handed to it. Where WorkBeside runs work at once (Windows, the test
// disks), add() does the task at once, so the order of the disk's
// operations stays fixed.
class WorkInTurn {
 public:
  WorkInTurn();
  ~WorkInTurn();  // waits for every task
  WorkInTurn(const WorkInTurn&) = delete;
  WorkInTurn& operator=(const WorkInTurn&) = delete;
  void add(std::function<void()> task);
  // The number of tasks done; they end in the order they were added.
  size_t done() const;
  // Waits until the first `count` tasks are done.
  void wait_for(size_t count);
  void wait() { wait_for(added_); }

 private:
  struct Thread;
  std::unique_ptr<Thread> thread_;  // none: every task runs at once
  size_t added_ = 0;
};

// Has the calling thread's heap backed by large pages where the host offers
// them (Linux's transparent huge pages): a log scan fills tens of megabytes
// of fresh memory, and each 4 kB page of it costs a fault of its own. Once
// per thread; threads that fill much memory (WorkBeside, WorkInTurn) call
// it first.
void prepare_thread_heap();

}  // namespace platform
