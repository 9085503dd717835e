// The TOML files of the Maximus revival, read as the BBS's own loader reads
// them.
//
// That loader is not a full TOML reader: it works line by line and accepts
// some text that TOML refuses, and refuses much that TOML allows. What it
// accepts is read here to the same values, so that tly sees the areas the BBS
// sees; what it refuses is refused with its line and column.
//
// A line is cut at the first NUL byte and at a '#' outside double quotes,
// blanks around it are dropped, and then it is one of:
//  - `[[name]]`: a new table at the end of the top-level array `name` (the
//    name is taken whole, dots and quotes included);
//  - `[a.b]`: the table a.b, counted from the top level, made when missing
//    (`[]` is the top level);
//  - `key = value`: the key is the text before the first '=', taken whole;
//    a key given twice keeps its last value.
// Values:
//  - strings in double quotes; escapes \n \r \t \a \b \f \\ \" and \xHH, a
//    backslash before any other character stands for that character; bytes
//    that are not UTF-8 stay as they are; a string without its closing quote
//    ends with the line; a NUL byte written as \x00 ends the string;
//  - integers as the C library's strtol reads them (optional sign, decimal
//    digits up to the first other character), kept in 32 bits;
//  - true and false;
//  - arrays on one line, of strings, of integers or of inline tables (the
//    first element decides), the commas optional;
//  - inline tables `{key = value, ...}` with keys of letters, digits, '_'
//    and '-'.
// Whatever follows a value on its line is ignored, as the loader ignores it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TomlEntry;
using TomlTable = std::vector<TomlEntry>;  // in the order the keys came

enum class TomlKind {
  kString,
  kInteger,
  kBoolean,
  kStringArray,
  kIntegerArray,
  kTable,
  kTableArray
};

struct TomlValue {
  TomlKind kind = TomlKind::kString;
  std::string text;                  // kString
  int32_t number = 0;                // kInteger; kBoolean: 1 or 0
  std::vector<std::string> strings;  // kStringArray
  std::vector<int32_t> numbers;      // kIntegerArray
  std::vector<TomlTable> tables;     // kTable: exactly one; kTableArray: each
};

struct TomlEntry {
  std::string key;
  TomlValue value;
};

// Where and why the loader refuses a file; line and column count from 1,
// the column in bytes.
struct TomlError {
  int line = 0;
  int column = 0;
  std::string message;
};

// Reads `text` into `root`; false, with `error` filled, when the BBS's
// loader refuses it. Also refused, though the loader would take them in some
// way: lines longer than 4,095 bytes (the loader reads them in pieces of that
// length, which no sysop means) and values nested more than 64 deep.
bool toml_parse(const std::string& text, TomlTable& root, TomlError& error);

// The value of `key` in `table`, or nullptr.
const TomlValue* toml_find(const TomlTable& table, const std::string& key);

// The text of `key` when it is a string, else the empty text (the BBS
// takes a value of another kind for no value).
std::string toml_string_of(const TomlTable& table, const std::string& key);
