// Progress of long work for a person who watches: when standard error is a
// terminal and a job has run for more than about two seconds, one line there,
// rewritten at most once a second, tells how far it is ("C:\BINK\BINK.LOG:
// 45% read, 1234 transfer(s), 56000 lines/s"). Under cron or in a pipe
// nothing changes. The time comes from the host's clock (platform::now).
#pragma once

#include <cstdint>
#include <string>

// The work in hand, from its start to the end of the object's life, when the
// line goes again. Objects nest: the innermost one is the one uti_progress()
// moves on.
class Progress {
 public:
  // `label` names the work, `total` is its size in the units of `done` below
  // (0: unknown); `found_word` names what it finds, `step_word` its steps.
  Progress(std::string label, int64_t total, const char* found_word, const char* step_word);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // One more step (a line read, an area done), `done` units of the total so
  // far, `found` more things found.
  void step(int64_t done, int64_t found = 0) { advance(done, 1, found); }
  // `steps` steps at once: work done out of sight, now told.
  void advance(int64_t done, int64_t steps, int64_t found);
  // One more thing found within the current step.
  void step_found();

  // The line as shown after `elapsed` seconds.
  std::string text(int64_t elapsed) const;

 private:
  Progress* previous_;
  std::string label_;
  int64_t total_;
  const char* found_word_;
  const char* step_word_;
  bool watched_;  // standard error is a terminal
  int64_t start_ = 0, shown_at_ = 0;
  int64_t done_ = 0, found_ = 0, steps_ = 0;
  bool shown_ = false;
};

// Moves the innermost Progress on, when there is one.
void uti_progress(int64_t done, int64_t found = 0);
void uti_progress_found();
void uti_progress_advance(int64_t done, int64_t steps, int64_t found);

// The size of a file, 0 when unknown: the total of the work of reading it.
int64_t uti_file_size(const std::string& dos_path);
