// Standard output, and the status line on standard error.
#include "platform/console.h"

#include <cstdio>
#include <string>

namespace platform {
namespace {

// The length of the status line on the screen (0: none).
size_t status_length = 0;
int test_terminal = -1;  // -1: ask the host

}  // namespace

// Buffered by the runtime (by line on a terminal); commands flush it before
// they start, so the lines stay in order with those of child processes.
void console_line(std::string_view line) {
  // The line would otherwise go on behind the status line on the screen.
  if (status_length > 0) status_line("");
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

void console_flush() {
  std::fflush(stdout);
}

void buffer_console() {
  // A log scan writes a line per transfer: the runtime's few kilobytes
  // would take a system call for every hundred of them.
  constexpr size_t kBlock = 64 * 1024;
  if (!stdout_is_tty()) std::setvbuf(stdout, nullptr, _IOFBF, kBlock);
}

bool stderr_is_terminal() {
  return test_terminal >= 0 ? test_terminal == 1 : stderr_is_tty();
}

void set_test_terminal(bool yes) {
  test_terminal = yes ? 1 : 0;
}

void clear_test_terminal() {
  test_terminal = -1;
}

void status_line(std::string_view text) {
  if (text.empty() && status_length == 0) return;  // nothing to clear
  std::string out = "\r";
  out += text;
  if (text.size() < status_length) {
    out.append(status_length - text.size(), ' ');
    // Back to the line's beginning, so that a line written next starts there.
    if (text.empty()) out += '\r';
  }
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
  status_length = text.size();
}

}  // namespace platform
