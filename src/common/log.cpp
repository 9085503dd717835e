#include "common/log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "common/dry_run.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/text_writer.h"

std::string GS_MELD;
std::string TLY_LOGFILE_V;

namespace {
LogCapture* g_capture = nullptr;
}  // namespace

LogCapture::LogCapture() : previous_(g_capture) {
  g_capture = this;
}
LogCapture::~LogCapture() {
  g_capture = previous_;
}

namespace {

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string vformat(const char* format, va_list args) {
  // Most texts fit the first try; a longer one is formatted again at its
  // full length.
  char first_try[256];
  va_list copy;
  va_copy(copy, args);
  const int needed = std::vsnprintf(first_try, sizeof first_try, format, copy);
  va_end(copy);
  if (needed <= 0) return std::string();
  if (static_cast<size_t>(needed) < sizeof first_try)
    return std::string(first_try, static_cast<size_t>(needed));
  std::vector<char> buffer(static_cast<size_t>(needed) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  return std::string(buffer.data(), static_cast<size_t>(needed));
}

}  // namespace

std::string uti_sprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = vformat(format, args);
  va_end(args);
  return text;
}

namespace {

// What "%02d" writes, by hand: a log scan writes a line per transfer.
void append_two_digits(std::string& text, int value) {
  if (value < 0 || value > 99) {
    text += std::to_string(value);
    return;
  }
  const char digits[2] = {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
  text.append(digits, 2);
}

// "%c %02d %3s %02d:%02d:%02d TLY  ", the head of every line of the log.
void append_line_head(std::string& line, char level, int day, int month, int hour, int minute,
                      int second) {
  const char* name = (month >= 1 && month <= 12) ? kMonths[month - 1] : "???";
  line += level;
  line += ' ';
  append_two_digits(line, day);
  line += ' ';
  line.append(name, 3);
  line += ' ';
  append_two_digits(line, hour);
  line += ':';
  append_two_digits(line, minute);
  line += ':';
  append_two_digits(line, second);
  line += " TLY  ";
}

}  // namespace

std::string uti_log_line(char level, int day, int month, int hour, int minute, int second,
                         const std::string& message) {
  std::string line;
  line.reserve(24 + message.size());
  append_line_head(line, level, day, month, hour, minute, second);
  line += message;
  return line;
}

namespace {

// The log file stays open for the run (a busy log scan writes hundreds of
// thousands of lines); it is opened again when another name is asked for,
// and its buffer is written out by uti_flush_log().
struct OpenLog {
  bool keep_open = false;
  std::string path;
  platform::TextWriter file;
};

OpenLog& open_log() {
  static OpenLog log;
  return log;
}

platform::TextWriter* log_file(const std::string& path) {
  OpenLog& log = open_log();
  if (log.file.is_open() && log.path == path) return &log.file;
  log.file.close();
  if (!log.file.open(path, platform::TextWriter::Mode::kAppend)) return nullptr;
  log.path = path;
  return &log.file;
}

}  // namespace

void uti_keep_log_open() {
  open_log().keep_open = true;
}

void uti_flush_log() {
  OpenLog& log = open_log();
  if (log.file.is_open()) log.file.flush();
  platform::console_flush();
}

void uti_close_log() {
  open_log().file.close();
  platform::console_flush();
}

namespace {

// The head of a log line at the clock's present second, put together once a
// second; its first character, the level, is set for each line.
const std::string& line_head_now() {
  static int64_t cached_second = -1;
  static std::string head;
  const int64_t second = platform::now();
  if (second != cached_second) {
    const platform::LocalTime t = platform::local_time(second);
    head.clear();
    append_line_head(head, ' ', t.day, t.month, t.hour, t.minute, t.second);
    cached_second = second;
  }
  return head;
}

}  // namespace

void uti_log_to_file(const std::string& path, const std::string& message, char level) {
  if (g_capture) {
    g_capture->messages.push_back({level, message});
    return;
  }
  bool blank_first = !message.empty() && message[0] == ' ';
  // A dry run writes no file, its own log neither: its lines go to the
  // console only.
  if (!flg_dry_run && (path.empty() || path[0] != '0')) {
    const std::string& head = line_head_now();
    if (platform::TextWriter* log = log_file(path)) {
      // One buffer for every line: a log scan writes one per transfer.
      static std::string text;
      text.clear();
      if (!blank_first) {
        text += head;
        text[0] = level;
        // Written as a text file is: every line feed, also one inside a
        // message, becomes CR LF.
        size_t from = 0;
        for (size_t lf; (lf = message.find('\n', from)) != std::string::npos; from = lf + 1) {
          text.append(message, from, lf - from);
          text += "\r\n";
        }
        text.append(message, from, std::string::npos);
      }
      text += "\r\n";
      log->write(text);
      if (!open_log().keep_open) open_log().file.close();
    } else {
      // The log itself cannot take the report: it goes to the console only.
      platform::console_line(std::string("- ") + platform::_strerror(path));
    }
  }
  if (!blank_first) {
    static std::string line;
    line.assign(1, level);
    line += ' ';
    line += message;
    platform::console_line(line);
  }
  if (!open_log().keep_open) platform::console_flush();
}

void uti_perror(const std::string& text) {
  uti_log_to_file(TLY_LOGFILE_V, text, '-');
}

std::string uti_path_shown(const std::string& dos_path) {
  return platform::host_path(dos_path);
}

void uti_log(char level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  GS_MELD = vformat(format, args);
  va_end(args);
  uti_log_to_file(TLY_LOGFILE_V, GS_MELD, level);
}
