/*
 * Reads a subset of TOML line by line into nested tables and looks values up in them. toml_parse
 * trims each line to its content and hands it to parse_line: a header moves the current Place, and
 * a key line has its value parsed and stored in the table that resolve finds from that Place. The
 * value parsers pass one position `p` along, each leaving it behind what it has read. The first
 * error ends the parse with its line and column, and what was read before it stays in `root`.
 */
#include "toml/toml_subset.h"

#include <cstdint>
#include <limits>
#include <utility>

namespace {

constexpr size_t kMaxLine = 4095;     // the loader reads lines in pieces of this length
constexpr size_t kMaxNamePart = 127;  // its buffer for one part of a table name or key
constexpr int kMaxNesting = 64;       // values inside values; deeper is no configuration

// Plain ASCII tests, unlike the ctype functions, do not depend on the locale and take a negative
// char without harm.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_alnum(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
int hex_digit(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A repeated key takes the later value but keeps its first position in the table.
void set_entry(TomlTable& table, const std::string& key, TomlValue value) {
  for (TomlEntry& entry : table) {
    if (entry.key == key) {
      entry.value = std::move(value);
      return;
    }
  }
  table.push_back(TomlEntry{key, std::move(value)});
}

TomlValue* find_entry(TomlTable& table, const std::string& key) {
  for (TomlEntry& entry : table)
    if (entry.key == key) return &entry.value;
  return nullptr;
}

// The table that key lines go to: the top level, the last table of a
// top-level array, or a table reached from the top level by names.
struct Place {
  enum Kind { kRoot, kArrayLast, kPath } kind = kRoot;
  std::vector<std::string> names;
};

TomlTable* resolve(TomlTable& root, const Place& place) {
  TomlTable* table = &root;
  if (place.kind == Place::kArrayLast) {
    TomlValue* array = find_entry(root, place.names[0]);
    if (array != nullptr && array->kind == TomlKind::kTableArray && !array->tables.empty())
      table = &array->tables.back();
  } else if (place.kind == Place::kPath) {
    for (const std::string& name : place.names) {
      TomlValue* child = find_entry(*table, name);
      // A path that does not lead to a table falls back to the top level.
      if (child == nullptr || child->kind != TomlKind::kTable) return &root;
      // A value of kind kTable holds its single table at index 0; parse_value and open_table add
      // it when they set the kind, and this access relies on it.
      table = &child->tables[0];
    }
  }
  return table;
}

// One line of the file, bytes [begin, end) of `text` once cut and trimmed.
struct Line {
  const std::string& text;
  size_t start;  // the line's first byte, for columns
  size_t end;
  int number;
  TomlError& error;

  // Gives a NUL behind the end, which matches no digit, quote or bracket, so the parsers can look
  // ahead without testing bounds.
  char at(size_t p) const { return p < end ? text[p] : '\0'; }
  size_t skip_blanks(size_t p) const {
    while (p < end && is_space(text[p])) ++p;
    return p;
  }
  // Returns false in every case so that a parser can report and leave in one statement. The column
  // counts bytes from 1.
  bool fail(size_t p, std::string message) const {
    error.line = number;
    error.column = static_cast<int>(p - start + 1);
    error.message = std::move(message);
    return false;
  }
};

// Declared ahead because parse_inline_table calls it and is itself called from it.
bool parse_value(const Line& line, size_t& p, TomlValue& value, int depth);

// A string from its opening quote at `p`.
void parse_string(const Line& line, size_t& p, std::string& out) {
  ++p;
  bool cut = false;  // a NUL ends the text the BBS keeps; the quote still ends the string
  // A string without its closing quote is accepted and ends with the line's content.
  while (p < line.end) {
    char c = line.text[p++];
    if (c == '"') break;
    if (c == '\\') {
      if (p >= line.end) break;  // a backslash that ends the line ends the string
      char e = line.text[p++];
      switch (e) {
        case 'n':
          c = '\n';
          break;
        case 'r':
          c = '\r';
          break;
        case 't':
          c = '\t';
          break;
        case 'a':
          c = '\a';
          break;
        case 'b':
          c = '\b';
          break;
        case 'f':
          c = '\f';
          break;
        case 'x':
          // Needs two hex digits: \x41 is 4 * 16 + 1, an 'A'. With fewer, the 'x' itself is kept
          // and what follows is read as ordinary text.
          if (hex_digit(line.at(p)) >= 0 && hex_digit(line.at(p + 1)) >= 0) {
            c = static_cast<char>(hex_digit(line.at(p)) * 16 + hex_digit(line.at(p + 1)));
            p += 2;
          } else {
            c = e;
          }
          break;
        default:
          c = e;  // \\ and \" too
      }
    }
    // Only \x00 can bring a NUL here, because content_end ends the line at a raw one. "ab\x00cd"
    // gives "ab", while `p` still moves on to the closing quote so that the rest of the line is
    // read correctly.
    if (c == '\0') cut = true;
    if (!cut) out += c;
  }
}

// A number as strtol reads it into a 64-bit long, then kept in an int as the
// BBS keeps it; false when no digit follows the optional sign.
bool parse_number(const Line& line, size_t& p, int32_t& number) {
  size_t q = line.skip_blanks(p);
  bool negative = line.at(q) == '-';
  if (line.at(q) == '-' || line.at(q) == '+') ++q;
  if (!is_digit(line.at(q))) return false;
  // A negative number may reach 2^63, one more than a positive one.
  const uint64_t limit = negative ? uint64_t{1} << 63 : std::numeric_limits<int64_t>::max();
  uint64_t magnitude = 0;
  for (; is_digit(line.at(q)); ++q) {
    uint64_t digit = static_cast<uint64_t>(line.at(q) - '0');
    // Dividing the limit instead of multiplying first keeps the test itself from overflowing. Once
    // the limit is reached, further digits leave it there.
    magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
  }
  uint64_t bits = negative ? 0 - magnitude : magnitude;
  // Keeps the low 32 bits: 4294967297 becomes 1, and 2147483648 becomes -2147483648. A positive
  // number held at the 64-bit limit ends as -1, a negative one as 0.
  number = static_cast<int32_t>(static_cast<uint32_t>(bits));
  // `p` moves only on success, so an error message points to where the value should begin.
  p = q;
  return true;
}

bool parse_inline_table(const Line& line, size_t& p, TomlTable& table, int depth) {
  ++p;
  while (p < line.end) {
    p = line.skip_blanks(p);
    if (line.at(p) == '}') {
      ++p;
      break;
    }
    size_t key_start = p;
    while (p < line.end && (is_alnum(line.text[p]) || line.text[p] == '_' || line.text[p] == '-'))
      ++p;
    if (p == key_start) return line.fail(p, "expected a key of letters, digits, _ or - in { }");
    if (p - key_start > kMaxNamePart)
      return line.fail(key_start, "a key in { } is longer than 127 bytes");
    std::string key = line.text.substr(key_start, p - key_start);
    p = line.skip_blanks(p);
    if (line.at(p) != '=') return line.fail(p, "expected = after the key " + key);
    p = line.skip_blanks(p + 1);
    TomlValue value;
    // The only call that raises the depth. Tables inside an array are read at the array's own
    // depth, and their values one deeper.
    if (!parse_value(line, p, value, depth + 1)) return false;
    set_entry(table, key, std::move(value));
    p = line.skip_blanks(p);
    // The comma is optional: after a value with neither ',' nor '}' behind it, the loop goes on to
    // read the next key.
    if (line.at(p) == ',') {
      ++p;
    } else if (line.at(p) == '}') {
      ++p;
      break;
    }
  }
  return true;
}

// An array from its '[' at `p`; the first element decides what it holds.
bool parse_array(const Line& line, size_t& p, TomlValue& value, int depth) {
  char first = line.at(line.skip_blanks(p + 1));
  // An empty array has no element to decide its kind and counts as an array of strings.
  if (first == ']' || first == '"') {
    value.kind = TomlKind::kStringArray;
  } else if (first == '-' || is_digit(first)) {
    value.kind = TomlKind::kIntegerArray;
  } else if (first == '{') {
    value.kind = TomlKind::kTableArray;
  } else {
    return line.fail(line.skip_blanks(p + 1),
                     "an array holds strings, numbers or { } tables, on one line");
  }
  ++p;
  while (p < line.end) {
    p = line.skip_blanks(p);
    if (line.at(p) == ']') {
      ++p;
      break;
    }
    if (value.kind == TomlKind::kStringArray) {
      if (line.at(p) != '"')
        return line.fail(p, "an array that begins with a string holds strings");
      value.strings.emplace_back();
      parse_string(line, p, value.strings.back());
    } else if (value.kind == TomlKind::kIntegerArray) {
      int32_t number = 0;
      if (!parse_number(line, p, number))
        return line.fail(p, "an array that begins with a number holds numbers");
      value.numbers.push_back(number);
    } else {
      if (line.at(p) != '{') return line.fail(p, "an array that begins with { } holds { } tables");
      value.tables.emplace_back();
      // The element is added first and filled in place. Nested calls add only to values inside it,
      // so the reference to it stays good.
      if (!parse_inline_table(line, p, value.tables.back(), depth)) return false;
    }
    p = line.skip_blanks(p);
    if (line.at(p) == ',') {
      ++p;
    } else if (line.at(p) == ']') {
      ++p;
      break;
    }
  }
  return true;
}

bool parse_value(const Line& line, size_t& p, TomlValue& value, int depth) {
  // Bounds the recursion, and with it the stack that a line of nested brackets can use. A key
  // line's own value has depth 0, so depth 64 is still read and 65 is refused.
  if (depth > kMaxNesting) return line.fail(p, "values nested too deep");
  p = line.skip_blanks(p);
  char c = line.at(p);
  if (c == '"') {
    value.kind = TomlKind::kString;
    parse_string(line, p, value.text);
    return true;
  }
  if (c == '[') return parse_array(line, p, value, depth);
  if (c == '{') {
    value.kind = TomlKind::kTable;
    value.tables.emplace_back();
    return parse_inline_table(line, p, value.tables.back(), depth);
  }
  for (const char* word : {"true", "false"}) {
    std::string w = word;
    char behind = line.at(p + w.size());
    // The comparison runs on the whole text, so the test against line.end keeps it from matching
    // beyond the line's content. Looking at the character behind keeps a word such as "trueish"
    // from being read as true.
    if (line.text.compare(p, w.size(), w) == 0 && p + w.size() <= line.end && !is_alnum(behind) &&
        behind != '_') {
      value.kind = TomlKind::kBoolean;
      value.number = w == "true" ? 1 : 0;
      p += w.size();
      return true;
    }
  }
  value.kind = TomlKind::kInteger;
  // Numbers come last, since whatever matched nothing above must be one or is an error.
  if (parse_number(line, p, value.number)) return true;
  if (c == '\'') return line.fail(p, "strings are written in double quotes");
  return line.fail(p, "expected a string in double quotes, a number, true, false, [ ] or { }");
}

// A [[name]] header: a new table at the end of the top-level array `name`.
bool open_array_table(const Line& line, TomlTable& root, Place& place) {
  size_t b = line.skip_blanks(line.start), e = line.end;
  // Four bytes are the least that hold both pairs; without the length test, the "]]" check could
  // look at the opening brackets again or before them.
  if (e - b < 4 || line.text[e - 2] != ']' || line.text[e - 1] != ']')
    return line.fail(b, "a [[ ]] header must end with ]]");
  size_t name_begin = b + 2, name_end = e - 2;
  while (name_begin < name_end && is_space(line.text[name_begin])) ++name_begin;
  while (name_end > name_begin && is_space(line.text[name_end - 1])) --name_end;
  std::string name = line.text.substr(name_begin, name_end - name_begin);
  // The name is used whole, without splitting at dots, and is looked up at the top level only.
  TomlValue* array = find_entry(root, name);
  if (array == nullptr) {
    TomlValue fresh;
    fresh.kind = TomlKind::kTableArray;
    root.push_back(TomlEntry{name, std::move(fresh)});
    array = &root.back().value;
  } else if (array->kind != TomlKind::kTableArray) {
    return line.fail(name_begin, name + " is not an array of tables");
  }
  // Each header adds a table, so three headers of one name give three, and key lines fill the
  // newest.
  array->tables.emplace_back();
  place.kind = Place::kArrayLast;
  place.names = {name};
  return true;
}

// A [a.b] header: the table a.b counted from the top level, made when
// missing.
bool open_table(const Line& line, TomlTable& root, Place& place) {
  size_t b = line.skip_blanks(line.start), e = line.end;
  if (e - b < 2 || line.text[e - 1] != ']') return line.fail(b, "a [ ] header must end with ]");
  size_t p = b + 1, name_end = e - 1;
  p = line.skip_blanks(p);
  while (name_end > p && is_space(line.text[name_end - 1])) --name_end;
  Place opened;
  opened.kind = Place::kPath;
  TomlTable* table = &root;
  // Walks one part per round: [a.b] finds or makes `a`, steps over the dot, then finds or makes
  // `b` inside it. A table that already exists is continued, not replaced.
  while (p < name_end) {
    size_t part_start = p;
    while (p < name_end && line.text[p] != '.') ++p;
    if (p == part_start) return line.fail(part_start, "a table name has an empty part");
    if (p - part_start > kMaxNamePart)
      return line.fail(part_start, "a part of a table name is longer than 127 bytes");
    std::string part = line.text.substr(part_start, p - part_start);
    TomlValue* child = find_entry(*table, part);
    if (child == nullptr) {
      TomlValue fresh;
      fresh.kind = TomlKind::kTable;
      fresh.tables.emplace_back();
      table->push_back(TomlEntry{part, std::move(fresh)});
      child = &table->back().value;
    } else if (child->kind != TomlKind::kTable) {
      return line.fail(part_start, part + " is not a table");
    }
    table = &child->tables[0];
    opened.names.push_back(part);
    if (p < name_end) ++p;  // the dot
  }
  // A header with only blanks between its brackets leads back to the top level.
  place = opened.names.empty() ? Place() : opened;
  return true;
}

bool parse_line(const Line& line, TomlTable& root, Place& place) {
  size_t b = line.skip_blanks(line.start);
  // The double bracket has to be tested first, as the single one would match it too.
  if (line.at(b) == '[' && line.at(b + 1) == '[') return open_array_table(line, root, place);
  if (line.at(b) == '[') return open_table(line, root, place);
  size_t eq = line.text.find('=', b);
  // The search runs through the whole text, so a '=' found in a comment or on a later line has to
  // be refused here.
  if (eq == std::string::npos || eq >= line.end) return line.fail(b, "expected key = value");
  size_t key_end = eq;
  while (key_end > b && is_space(line.text[key_end - 1])) --key_end;
  if (key_end == b) return line.fail(b, "a key is missing before =");
  size_t p = eq + 1;
  TomlValue value;
  if (!parse_value(line, p, value, 0)) return false;
  // The key is everything before the first '=', without blanks at its ends; unlike a key in { },
  // it is not held to letters, digits, _ and -.
  set_entry(*resolve(root, place), line.text.substr(b, key_end - b), std::move(value));
  return true;
}

// The end of a line's content: before a NUL byte, before a '#' outside double
// quotes, before trailing blanks.
size_t content_end(const std::string& text, size_t start, size_t end) {
  bool in_string = false, escaped = false;
  for (size_t p = start; p < end; ++p) {
    char c = text[p];
    if (c == '\0') {
      end = p;
      break;
    }
    if (in_string) {
      // An escaped character cannot close the string: in "a\"#b" the '#' is still inside the
      // quotes and stays in the line.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '#') {
      end = p;
      break;
    }
  }
  while (end > start && is_space(text[end - 1])) --end;
  return end;
}

}  // namespace

bool toml_parse(const std::string& text, TomlTable& root, TomlError& error) {
  root.clear();
  error = TomlError();
  // Lives across lines, so a header holds for every key line until the next header.
  Place place;
  int number = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t newline = text.find('\n', start);
    size_t raw_end = newline == std::string::npos ? text.size() : newline;
    ++number;
    Line line{text, start, content_end(text, start, raw_end), number, error};
    // Measures the raw line, comment and trailing blanks included: 4095 bytes pass, and 4096 fail
    // with column 4096.
    if (raw_end - start > kMaxLine)
      return line.fail(start + kMaxLine, "line longer than 4095 bytes");
    // Blank lines and lines with only a comment are passed over, but they still count towards the
    // line number.
    if (line.skip_blanks(start) < line.end && !parse_line(line, root, place)) return false;
    // On a last line without a newline this goes one past the size, which ends the loop.
    start = raw_end + 1;
  }
  return true;
}

// The pointer leads into `table` itself, so it must not be used after the table has changed or
// gone; null means that the key is missing.
const TomlValue* toml_find(const TomlTable& table, const std::string& key) {
  for (const TomlEntry& entry : table)
    if (entry.key == key) return &entry.value;
  return nullptr;
}

// A missing key, a value of another kind and an empty string all give "". A caller that must tell
// them apart needs toml_find.
std::string toml_string_of(const TomlTable& table, const std::string& key) {
  const TomlValue* value = toml_find(table, key);
  return value != nullptr && value->kind == TomlKind::kString ? value->text : std::string();
}
