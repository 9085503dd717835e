/*
 * Keeps running work as a stack linked through previous_, with g_current at its top; the free
 * functions pass their counts to the top entry and do nothing when there is none. Counts are kept
 * for unwatched work too, but the clock is read and the status line written just for watched work.
 * Objects must end in the reverse order of their start, because each destructor puts back the
 * entry it found.
 */
#include "common/progress.h"

#include <utility>

#include "common/log.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"

namespace {

Progress* g_current = nullptr;

// Shown once the work has taken this long.
constexpr int64_t kQuietSeconds = 2;

}  // namespace

Progress::Progress(std::string label, int64_t total, const char* found_word, const char* step_word)
    : previous_(g_current),
      label_(std::move(label)),
      total_(total),
      found_word_(found_word),
      step_word_(step_word),
      watched_(platform::stderr_is_terminal()) {
  if (watched_) start_ = platform::now();
  g_current = this;
}

Progress::~Progress() {
  g_current = previous_;
  if (shown_) platform::status_line("");
}

void Progress::advance(int64_t done, int64_t steps, int64_t found) {
  done_ = done;
  found_ += found;
  steps_ += steps;
  // Only a watched run asks the clock, once a step: a cheap call beside the
  // reading of a line.
  if (!watched_) return;
  const int64_t now = platform::now();
  // With a start at 1000, a call at 1001 is quiet, the first at 1002 draws, and a second at 1002
  // is dropped.
  if (now - start_ < kQuietSeconds || (shown_ && now == shown_at_)) return;
  platform::status_line(text(now - start_));
  shown_ = true;
  shown_at_ = now;
}

void Progress::step_found() {
  // Nothing is redrawn here; the new count shows with a later advance().
  ++found_;
}

std::string Progress::text(int64_t elapsed) const {
  std::string line = label_ + ":";
  if (total_ > 0) {
    // Rounds down, so 399 of 400 gives 99, and work past the total stays at 100.
    const int64_t share = done_ >= total_ ? 100 : done_ * 100 / total_;
    line += uti_sprintf(" %lld%% read,", static_cast<long long>(share));
  }
  // In second zero the plain step count stands in for the rate, which avoids a division by zero.
  line += uti_sprintf(" %lld %s, %lld %s/s", static_cast<long long>(found_), found_word_,
                      static_cast<long long>(elapsed > 0 ? steps_ / elapsed : steps_), step_word_);
  return line;
}

void uti_progress(int64_t done, int64_t found) {
  if (g_current != nullptr) g_current->step(done, found);
}

void uti_progress_advance(int64_t done, int64_t steps, int64_t found) {
  if (g_current != nullptr) g_current->advance(done, steps, found);
}

void uti_progress_found() {
  if (g_current != nullptr) g_current->step_found();
}

int64_t uti_file_size(const std::string& dos_path) {
  platform::FileStatus status;
  return platform::file_stat(dos_path, &status) ? status.size : 0;
}
