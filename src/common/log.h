// The program's log: one writer for every message of the system. Each line
// goes to the log file (TLY_LOGFILE) in the layout the BBS and its mailers use
// for their own logs, and a short form of it to standard output.
#pragma once

#include <string>
#include <vector>

// The last message formatted by uti_log(); messages of any length are kept
// whole.
extern std::string GS_MELD;

// The log file uti_log() and uti_perror() write to. The configuration reader
// sets it: to the default name before it reads the first line (so that the
// lines logged while reading have a file), then to the value of TLY_LOGFILE.
extern std::string TLY_LOGFILE_V;

// Appends "%c %02d %3s %02d:%02d:%02d TLY  %s" to `path` (unless `path`
// begins with the digit 0) and echoes "%c %s" on standard output. A message
// that begins with a blank writes an empty line to the file only.
void uti_log_to_file(const std::string& path, const std::string& message, char level);

// Each message is written out at once unless the run asks to keep the log
// file open and the console buffered: then uti_flush_log() writes both out
// (at the end of each job and before a command runs, so that nothing logged
// is lost to a crash after it), and uti_close_log() at the end of the run.
void uti_keep_log_open();
void uti_flush_log();
void uti_close_log();

// The error report: `text` with level '-'.
void uti_perror(const std::string& text);

// A path as messages name it: the host's path, each part spelt as it is on
// disk (on Windows the path as given, a drive that TLY_DRIVE_X maps replaced
// by its folder), so that the sysop finds the file.
std::string uti_path_shown(const std::string& dos_path);

// printf-style text of any length.
std::string uti_sprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats into GS_MELD and logs it to the configured log with `level`.
void uti_log(char level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The log file line for `message` at the given local time, without line end.
std::string uti_log_line(char level, int day, int month, int hour, int minute, int second,
                         const std::string& message);

// While a capture exists, messages are kept in it instead of being written,
// for a caller that logs them later at their place in a sequence (the log
// scan tells what it did with each transfer in the order of the log).
struct LoggedMessage {
  char level;
  std::string text;
};
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::vector<LoggedMessage> messages;

 private:
  LogCapture* previous_;
};
