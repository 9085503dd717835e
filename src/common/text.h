// Small text helpers that several modules share. A blank is the character of
// code 32 only; upper-casing touches the letters a to z only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {
class TextReader;
}

// One character as uti_strupr() leaves it; without a branch, so that the
// compiler can do many at once.
inline char uti_upper(char c) {
  return static_cast<char>(c - ((c >= 'a' && c <= 'z') ? 'a' - 'A' : 0));
}
void uti_strupr(std::string& text);
void uti_dellblank(std::string& text);
void uti_delrblank(std::string& text);

// Reads the next significant line of a configuration: line end and blanks at
// both ends removed, then tabs turned into blanks; empty lines and lines that
// begin with '%' are passed over. 1 when `line` holds one, 0 at the end.
int uti_read_area_line(platform::TextReader& stream, std::string& line);

// Cuts the text at its first '%' outside quotes (single and double quotes
// share one quote state).
void uti_strip_comments(std::string& line);

// Doubles every '[' (the BBS's display compiler reads '[[' as a literal '['
// and a single '[' as the start of a control sequence) and sets `count` to
// the number of characters added.
void uti_repl_brackets(std::string& text, int& count);

// The decimal text of n ("%-d").
std::string uti_itoa(long long n);

// A text read as a signed decimal integer: leading white space skipped, an
// optional sign, digits up to the first other character; no digits gives 0.
// Values beyond the 32-bit range are held at its ends.
int32_t uti_atoi(std::string_view text);
