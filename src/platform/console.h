// The host layer: standard output, the status line on standard error and
// whether they go to a terminal.
#pragma once

#include <string_view>

namespace platform {

// Writes `line` and a line feed to standard output (buffered; see
// console_flush()). A status line on the same screen is cleared first.
void console_line(std::string_view line);
// Hands the buffered console lines to the system.
void console_flush();
// Has standard output that goes to a file or a pipe (a batch's log) written
// in large blocks; a terminal keeps its lines as they come. Before the first
// console line.
void buffer_console();

// Whether standard error is a terminal that a person watches (not cron, not
// a pipe, not a file).
bool stderr_is_terminal();
// The host's answer, without the test seam.
bool stderr_is_tty();
// Whether standard output is a terminal, as the host tells.
bool stdout_is_tty();
// Test seam: stderr_is_terminal() gives `yes` until cleared.
void set_test_terminal(bool yes);
void clear_test_terminal();
// Writes `text` on standard error over the status line written before
// (carriage return, the text, blanks over the rest of the old one), without a
// line end; an empty text clears the line.
void status_line(std::string_view text);

}  // namespace platform
