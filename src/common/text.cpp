/*
 * Edits lines of text in place and converts numbers to and from decimal text, with no state kept
 * between calls. A configuration line first passes through uti_read_area_line(), which trims it
 * with the two blank helpers, and then uti_strip_comments(). That cut can leave blanks at the new
 * end, which the caller has to trim.
 */
#include "common/text.h"

#include <limits>

#include "platform/text_reader.h"

void uti_strupr(std::string& text) {
  for (char& c : text) c = uti_upper(c);
}

void uti_dellblank(std::string& text) {
  size_t first = text.find_first_not_of(' ');
  text.erase(0, first == std::string::npos ? text.size() : first);
}

void uti_delrblank(std::string& text) {
  size_t last = text.find_last_not_of(' ');
  text.erase(last == std::string::npos ? 0 : last + 1);
}

int uti_read_area_line(platform::TextReader& stream, std::string& line) {
  while (stream.read_line(line)) {
    uti_dellblank(line);
    uti_delrblank(line);
    // Done after the trim, so a tab at either end of the line stays in it as a blank.
    for (char& c : line) {
      if (c == '\t') c = ' ';
    }
    if (!line.empty() && line[0] != '%') return 1;
  }
  return 0;
}

void uti_strip_comments(std::string& line) {
  // A quote that is never closed keeps each later '%' in the line.
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\'' || c == '"') {
      quoted = !quoted;
    } else if (c == '%' && !quoted) {
      line.erase(i);
      return;
    }
  }
}

void uti_repl_brackets(std::string& text, int& count) {
  count = 0;
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    out += c;
    if (c == '[') {
      out += '[';
      ++count;
    }
  }
  text.swap(out);
}

std::string uti_itoa(long long n) {
  return std::to_string(n);
}

int32_t uti_atoi(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulate as a negative number so that INT32_MIN fits; hold at the ends.
  const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min())
                                 : std::numeric_limits<int32_t>::max();
  // Holds the magnitude without its sign. The clamp after each digit keeps value * 10 + 9 within
  // 64 bits however long the text is: the tenth digit of 99999999999 gives 9999999999, which is
  // held at 2147483647.
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > limit) value = limit;
  }
  return static_cast<int32_t>(negative ? -value : value);
}
