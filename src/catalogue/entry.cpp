#include "catalogue/entry.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/log.h"
#include "common/text.h"
#include "config/config.h"
#include "platform/host_text.h"
#include "platform/paths.h"

namespace {

constexpr int32_t kMaxCounterDigits = 10;
constexpr size_t kMaxCounterText = 6;

size_t skip_blanks(std::string_view line, size_t at) {
  while (at < line.size() && line[at] == ' ') ++at;
  return at;
}

// The first `c` in `line` from `at` on, npos when there is none. The fields
// searched are a few characters long: a plain loop costs less than a call
// to the library's search, and every entry of every catalogue is split.
size_t find_in_line(std::string_view line, char c, size_t at) {
  for (; at < line.size(); ++at) {
    if (line[at] == c) return at;
  }
  return std::string_view::npos;
}

// Blanks, an optional sign, digits, blanks: a counter of any width.
bool is_number_text(std::string_view text) {
  size_t at = skip_blanks(text, 0);
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  const size_t digits = at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  return at > digits && skip_blanks(text, at) == text.size();
}

// What stands between the delimiters is a counter field when it is short
// (a counter of up to 6 characters, "[NEW]", "[12") or a number. Longer text
// in brackets right after the name ("[Check 1 of 2] Use this ...") belongs
// to the description.
bool is_counter_text(std::string_view text) {
  return text.size() <= kMaxCounterText || is_number_text(text);
}

// The decimal digits of `value`, a '-' before them when it is negative,
// written to `out` (room for 11); their count.
size_t decimal_digits(int value, char* out) {
  char reversed[10];
  size_t count = 0;
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    reversed[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  size_t length = 0;
  if (value < 0) out[length++] = '-';
  while (count > 0) out[length++] = reversed[--count];
  return length;
}

// What "%*d" (or "%0*d" with `zero_padded`) writes of `value` at `width`,
// by hand: a catalogue rewrite formats a counter for every entry.
void append_number(std::string& text, int value, int width, bool zero_padded) {
  char buffer[11];
  const std::string_view digits(buffer, decimal_digits(value, buffer));
  const size_t field = static_cast<size_t>(width < 0 ? -width : width);
  if (digits.size() >= field) {
    text += digits;
  } else if (width < 0) {  // left-justified, always with blanks
    text += digits;
    text.append(field - digits.size(), ' ');
  } else if (zero_padded) {  // zeros after the sign
    const size_t sign = value < 0 ? 1 : 0;
    text += digits.substr(0, sign);
    text.append(field - digits.size(), '0');
    text += digits.substr(sign);
  } else {
    text.append(field - digits.size(), ' ');
    text += digits;
  }
}

}  // namespace

int uti_is_file(std::string_view line) {
  return !line.empty() && line[0] != ' ' && line[0] != '-' ? 1 : 0;
}

EntryParts uti_entry_parts(std::string_view line) {
  return uti_entry_parts(line, tly_left_tly(), tly_rght_tly());
}

EntryParts uti_entry_parts(std::string_view line, char left, char right) {
  EntryParts parts;
  if (!line.empty() && (line[0] == ' ' || line[0] == '-')) {
    parts.rest = line;
    return parts;
  }
  const size_t blank = find_in_line(line, ' ', 0);
  if (blank == std::string_view::npos) {
    parts.name = line;
    return parts;
  }
  parts.name = line.substr(0, blank);
  size_t at = skip_blanks(line, blank);

  if (at < line.size() && line[at] == '/') {
    size_t end = find_in_line(line, ' ', at);
    if (end == std::string_view::npos) end = line.size();
    parts.option = line.substr(at, end - at);
    at = skip_blanks(line, end);
  }

  if (at < line.size() && line[at] == left) {
    // The right delimiter is searched from the character after the left one,
    // so that equal delimiters (e.g. "|5|") still enclose the counter.
    const size_t right_at = find_in_line(line, right, at + 1);
    const size_t end = right_at == std::string_view::npos ? line.size() : right_at;
    const std::string_view text = line.substr(at + 1, end - at - 1);
    if (is_counter_text(text)) {
      parts.counter = text;
      parts.has_counter = true;
      at = right_at == std::string_view::npos ? end : skip_blanks(line, right_at + 1);
    }
  }

  parts.rest = line.substr(std::min(at, line.size()));
  return parts;
}

void uti_split_line(const std::string& line, std::string& name, std::string& option,
                    std::string& counter, std::string& rest) {
  const EntryParts parts = uti_entry_parts(line);
  name.assign(parts.name);
  option.assign(parts.option);
  if (!parts.option.empty()) option += ' ';
  counter.assign(parts.counter);
  if (parts.has_counter) counter += ' ';
  rest.assign(parts.rest);
}

CounterStyle uti_counter_style() {
  CounterStyle style;
  // A 32-bit count has at most 10 digits, so a wider field means nothing;
  // a width far beyond it would make the formatting fail and lose the count.
  style.width = static_cast<int>(
      std::clamp<int32_t>(tly_max_tlylen(), -kMaxCounterDigits, kMaxCounterDigits));
  style.zero_padded = tly_zero_padding() != 0;
  style.left = tly_left_tly();
  style.right = tly_rght_tly();
  return style;
}

void uti_update_counter(std::string& counter, int raise) {
  uti_update_counter(counter, raise, uti_counter_style());
}

void uti_update_counter(std::string& counter, int raise, const CounterStyle& style) {
  // Widened to 64 bits so that raising the largest count cannot overflow; a
  // count is held at the 32-bit maximum.
  int64_t value = uti_atoi(counter);
  if (raise && value < INT32_MAX) ++value;
  counter.clear();
  counter += style.left;
  append_number(counter, static_cast<int>(value), style.width, style.zero_padded);
  counter += style.right;
  counter += ' ';
}

std::string uti_compose_entry(const std::string& name, const std::string& option,
                              const std::string& counter, const std::string& rest) {
  std::string line;
  uti_compose_entry_into(line, name, option, counter, rest);
  return line;
}

void uti_compose_entry_into(std::string& line, std::string_view name, std::string_view option,
                            std::string_view counter, std::string_view rest) {
  if (name.empty()) {
    line.assign(rest.data(), rest.size());
    return;
  }
  // Sized once and filled piece by piece: every entry of a catalogue is
  // composed.
  const size_t name_field = std::max<size_t>(name.size(), 12);
  line.resize(name_field + 1 + option.size() + counter.size() + rest.size());
  char* out = &line[0];
  auto put = [&out](std::string_view piece) {
    if (!piece.empty()) std::memcpy(out, piece.data(), piece.size());
    out += piece.size();
  };
  put(name);
  std::memset(out, ' ', name_field + 1 - name.size());
  out += name_field + 1 - name.size();
  put(option);
  put(counter);
  put(rest);
}

namespace {

// `text` in the case of `like` where all of its letters have one case.
std::string in_case_of(const std::string& like, std::string text) {
  bool lower = false, upper = false;
  for (char c : like) {
    lower = lower || (c >= 'a' && c <= 'z');
    upper = upper || (c >= 'A' && c <= 'Z');
  }
  if (lower == upper) return text;
  for (char& c : text) {
    if (lower && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

std::string tly_catalogue_sibling(const std::string& catalogue, const std::string& suffix) {
  platform::SplitPath parts = platform::_splitpath(catalogue);
  if (!platform::host_names_have_case()) return parts.drive + parts.dir + parts.fname + suffix;
  // Where names have case, the sibling is named in the case of the
  // catalogue's file as it is spelt on disk (files.bbs: filesfiles.sav).
  const std::string host = platform::host_path(catalogue);
  const platform::SplitPath spelt = platform::_splitpath(host);
  const std::string name = spelt.fname + spelt.ext;
  return parts.drive + parts.dir + spelt.fname + in_case_of(name, suffix);
}
