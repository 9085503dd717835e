#include "logscan/log_parser.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "common/text.h"

namespace {

// A reader over one line with the conversions the log formats use: the rules
// of the C runtime's formatted input, applied to texts of any length.
class LineScanner {
 public:
  explicit LineScanner(const std::string& line) : line_(line) {}

  // One character as it stands, blank included ("%c").
  bool character() {
    if (at_ >= line_.size()) return false;
    ++at_;
    return true;
  }
  // Any white space, also none (a blank in a format).
  void skip_space() {
    while (at_ < line_.size() && is_space(line_[at_])) ++at_;
  }
  // A signed decimal number after white space ("%d"); held at the int range.
  bool number(int& value) {
    skip_space();
    size_t at = at_;
    bool negative = false;
    if (at < line_.size() && (line_[at] == '+' || line_[at] == '-')) {
      negative = line_[at] == '-';
      ++at;
    }
    if (at >= line_.size() || !is_digit(line_[at])) return false;
    long long n = 0;
    while (at < line_.size() && is_digit(line_[at])) {
      if (n < INT_MAX) n = n * 10 + (line_[at] - '0');
      ++at;
    }
    if (n > INT_MAX) n = INT_MAX;
    value = static_cast<int>(negative ? -n : n);
    at_ = at;
    return true;
  }
  // A word after white space, at most `width` characters when width > 0
  // ("%s", "%3s").
  bool word(std::string* text, size_t width = 0) {
    skip_space();
    const size_t limit = width == 0 ? line_.size() : std::min(line_.size(), at_ + width);
    size_t end = at_;
    while (end < limit && !is_space(line_[end])) ++end;
    if (end == at_) return false;
    if (text != nullptr) text->assign(line_, at_, end - at_);
    at_ = end;
    return true;
  }
  // A character that must stand here ("." or ":").
  bool literal(char c) {
    if (at_ >= line_.size() || line_[at_] != c) return false;
    ++at_;
    return true;
  }

 private:
  static bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }
  const std::string& line_;
  size_t at_ = 0;
};

// `text` (upper case) stands at `position`, in any case: the kind of a line
// is told before the line is upper-cased.
bool text_at(const std::string& line, size_t position, std::string_view text) {
  const size_t length = text.size();
  if (line.size() < position || line.size() - position < length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (uti_upper(line[position + i]) != text[i]) return false;
  }
  return true;
}

bool has_hundredths(const std::string& line) {
  return !(line.size() > 17 && line[17] == ' ');
}

// binkd: "[pid] SENT: " right behind the time (binkd writes no hundredths).
// Returns the position of the path, or 0 when the line is no such line.
size_t binkd_path_at(const std::string& line) {
  size_t at = 18;
  if (line.size() <= at || line[at] != '[') return 0;
  ++at;
  const size_t digits = at;
  while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
  if (at == digits || !text_at(line, at, "] SENT: ")) return 0;
  return at + std::strlen("] SENT: ");
}

// The path of a binkd line: everything up to the size and speed in
// parentheses that close the line, so that a path with blanks stays whole.
std::string binkd_path(const std::string& line, size_t at) {
  size_t end = line.size();
  while (end > at && line[end - 1] == ' ') --end;
  if (end > at && line[end - 1] == ')') {
    const size_t open = line.rfind(" (", end);
    if (open != std::string::npos && open >= at) end = open;
  }
  while (end > at && line[end - 1] == ' ') --end;
  while (at < end && line[at] == ' ') ++at;
  return line.substr(at, end - at);
}

}  // namespace

int rdl_is_time_stamped(std::string_view line) {
  return line.size() >= 15 && line[1] == ' ' && line[4] == ' ' && line[8] == ' ' &&
                 line[11] == ':' && line[14] == ':'
             ? 1
             : 0;
}

namespace {

constexpr int64_t kStampDay = 24 * 60 * 60;
constexpr int64_t kStampYear = 12 * 31 * kStampDay;

// Two digits at `at`, or -1.
int two_digits(std::string_view line, size_t at) {
  const char high = line[at], low = line[at + 1];
  if (high == ' ' && low >= '0' && low <= '9') return low - '0';  // " 5" as a day
  if (high < '0' || high > '9' || low < '0' || low > '9') return -1;
  return (high - '0') * 10 + (low - '0');
}

}  // namespace

int64_t rdl_stamp_seconds(std::string_view line) {
  if (!rdl_is_time_stamped(line) || line.size() < 17) return -1;
  const int day = two_digits(line, 2);
  const int month = uti_date_to_num(std::string(line.substr(5, 3)));
  const int hour = two_digits(line, 9), minute = two_digits(line, 12), second = two_digits(line, 15);
  if (day < 1 || day > 31 || month > 12 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 60)
    return -1;
  return ((month - 1) * 31 + (day - 1)) * kStampDay + hour * 3600 + minute * 60 + second;
}

bool rdl_stamp_after(int64_t later, int64_t earlier) {
  const int64_t ahead = ((later - earlier) % kStampYear + kStampYear) % kStampYear;
  return ahead > 0 && ahead <= kStampYear / 2;
}

int uti_date_to_num(const std::string& month) {
  static const char* const kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  if (month.size() != 3) return 13;
  for (int i = 0; i < 12; ++i) {
    if (text_at(month, 0, kMonths[i])) return i + 1;
  }
  return 13;
}

TransferKind rdl_transfer_kind(const std::string& line) {
  // Everything behind a time with hundredths stands three positions further.
  const size_t shift = has_hundredths(line) ? 3 : 0;
  if (line.size() <= 18 + shift) return TransferKind::kNone;
  if (text_at(line, 18 + shift, "MAX  DL-") || text_at(line, 18 + shift, "BINK SENT-"))
    return TransferKind::kBbsOrMailer;
  if (line.size() > 23 + shift &&
      (text_at(line, 23 + shift, "HYDRA: SENT") || text_at(line, 23 + shift, "JANUS: SENT")))
    return TransferKind::kHydraOrJanus;
  if (shift == 0 && binkd_path_at(line) != 0) return TransferKind::kBinkd;
  return TransferKind::kNone;
}

ParseResult rdl_parse_transfer(const std::string& line, dl_found_rec& record) {
  if (!rdl_is_time_stamped(line)) return ParseResult::kNotTransfer;
  const TransferKind kind = rdl_transfer_kind(line);
  if (kind == TransferKind::kNone) return ParseResult::kNotTransfer;

  // "%c %d %3s %d:%d:%d[.%s] %4s %s [%s] %s": level, day, month, time, the
  // fraction when there is one, then the words after the time; the last word
  // read is the path.
  LineScanner scan(line);
  dl_found_rec parsed;
  std::string month;
  bool ok = scan.character();
  ok = ok && scan.number(parsed.day) && scan.word(&month, 3);
  ok = ok && scan.number(parsed.hour) && scan.literal(':');
  ok = ok && scan.number(parsed.minute) && scan.literal(':') && scan.number(parsed.second);
  if (ok && has_hundredths(line)) ok = scan.literal('.') && scan.word(nullptr);
  if (kind == TransferKind::kBinkd) {
    parsed.path = binkd_path(line, binkd_path_at(line));
    ok = ok && !parsed.path.empty();
  } else {
    ok = ok && scan.word(nullptr, 4) && scan.word(nullptr);
    if (ok && kind == TransferKind::kHydraOrJanus) ok = scan.word(nullptr);
    ok = ok && scan.word(&parsed.path);
  }
  if (!ok) return ParseResult::kUnreadable;

  // Only the path of a line is upper-cased (the other words are read in
  // any case): the BBS's paths ignore case.
  uti_strupr(parsed.path);
  parsed.month = uti_date_to_num(month);
  record = std::move(parsed);
  return ParseResult::kParsed;
}
