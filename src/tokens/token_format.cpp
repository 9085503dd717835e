// Reading tokens out of a line and putting their formatted values in place.
#include <string>
#include <utility>

#include "common/text.h"
#include "platform/console.h"
#include "tokens/tokens.h"

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Pads `text` with blanks to `width`, on the right when left-justified.
std::string pad(const std::string& text, int32_t width, bool left_justify) {
  if (static_cast<int64_t>(text.size()) >= width) return text;
  const std::string blanks(static_cast<size_t>(width) - text.size(), ' ');
  return left_justify ? text + blanks : blanks + text;
}

// The "%d" family: zeros between sign and digits when zero padding to a width.
std::string format_number(int32_t n, int32_t width, bool left_justify) {
  if (left_justify || width == 0) return pad(std::to_string(n), width, left_justify);
  const std::string digits = std::to_string(n < 0 ? -static_cast<int64_t>(n) : n);
  const std::string sign = n < 0 ? "-" : "";
  const int64_t zeros = static_cast<int64_t>(width) - static_cast<int64_t>(sign.size()) -
                        static_cast<int64_t>(digits.size());
  return sign + std::string(zeros > 0 ? static_cast<size_t>(zeros) : 0, '0') + digits;
}

}  // namespace

void Format_Token(const std::string& token_text, Token_Spec& token) {
  token = Token_Spec{};
  size_t pos = 0;
  if (pos < token_text.size() && token_text[pos] == '-') {
    token.left_justify = true;
    ++pos;
  }
  if (pos < token_text.size() && token_text[pos] == '0') {
    token.zero_pad = true;
    ++pos;
  }
  // The whole run of digits is the width, held at the widest formatted value.
  int64_t width = 0;
  while (pos < token_text.size() && is_digit(token_text[pos])) {
    width = width * 10 + (token_text[pos] - '0');
    if (width > kMaxTokenWidth) width = kMaxTokenWidth;
    ++pos;
  }
  token.width = static_cast<int32_t>(width);
  token.name = token_text.substr(pos);
}

void Replace_Token_Text(Token_Spec& token, const List_Style& style) {
  std::string value;
  Get_Replacement(token.name, value);
  const bool builtin = token.name == "HOUR24" || token.name == "HOUR12" || token.name == "EURODATE";
  const bool data = !builtin && Is_Replace_Data(token.name);
  // The width counts the characters the list's reader sees: a value is cut
  // and padded as it stands and escaped afterwards, so that "[[" (one '[' on
  // screen) or "&amp;" takes one column and no code is ever cut in two.
  const size_t width = static_cast<size_t>(token.width);
  if (token.width > 0 && Char_Count(value, style.charset) > width)
    value = Cut_Chars(value, width, style.charset);
  if (token.zero_pad) {
    token.text = format_number(uti_atoi(value), token.width, token.left_justify);
    return;  // digits, a sign and blanks only
  }
  // The padding counts characters, so a UTF-8 value lines up like the others.
  const size_t chars = token.width > 0 ? Char_Count(value, style.charset) : width;
  const std::string blanks(width > chars ? width - chars : 0, ' ');
  token.text = token.left_justify ? value + blanks : blanks + value;
  if (data) token.text = Escape_Value(token.text, style);
}

void Match_Tokens(std::string& line, const List_Style& style) {
  const unsigned char kBlankMark = 0xF8;  // survives the trimming of config values
  std::string result;
  result.reserve(line.size());
  bool open = false;
  size_t open_at = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (static_cast<unsigned char>(line[i]) == kBlankMark) line[i] = ' ';
    const char c = line[i];
    if (c == '$' && !open) {
      open = true;
      open_at = i;
    } else if (c == '$') {
      Token_Spec token;
      Format_Token(line.substr(open_at + 1, i - open_at - 1), token);
      Replace_Token_Text(token, style);
      result += token.text;  // inserted values are never scanned
      open = false;
    } else if (!open) {
      result += c;
    }
  }
  if (open) {
    result.append(line, open_at, std::string::npos);
    platform::console_line("*** Warning : Unmatched Token-Character ***");
    platform::console_line(result);
  }
  line = std::move(result);
}
