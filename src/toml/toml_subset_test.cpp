/*
 * Checks the TOML reader through its public functions, with tables of cases that pair an input
 * text with what must come of it. Accepted texts are parsed into a fresh table, which the mutually
 * recursive render functions turn back into one line of text, so a single string comparison covers
 * key order, kinds and nesting. Refused texts are compared by line, column and exact message. A
 * last test looks up strings by key in a parsed table.
 */
#include "toml/toml_subset.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using namespace std::string_literals;

// Declared ahead because a value may hold tables and a table holds values: each overload calls the
// other.
std::string render(const TomlTable& table);

std::string render_text(const std::string& text) {
  std::string out = "\"";
  // Unsigned, so that a byte such as 0x82 prints as \x82; a negative char would be widened to int
  // and print as FFFFFF82.
  for (unsigned char c : text) {
    // Quotes and backslashes are escaped too, so a bare quote in the result can only be a string's
    // end.
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Strings come out quoted and numbers bare, which keeps "5" and 5 apart. An empty array gives []
// whatever its element kind, so that kind goes unchecked.
std::string render(const TomlValue& value) {
  std::string out;
  switch (value.kind) {
    case TomlKind::kString:
      return render_text(value.text);
    case TomlKind::kInteger:
      return std::to_string(value.number);
    case TomlKind::kBoolean:
      return value.number ? "true" : "false";
    case TomlKind::kStringArray:
      // An empty `out` marks the first element; this holds even for empty strings, as they render
      // as two quotes.
      for (const std::string& s : value.strings) out += (out.empty() ? "" : ",") + render_text(s);
      return "[" + out + "]";
    case TomlKind::kIntegerArray:
      for (int32_t n : value.numbers) out += (out.empty() ? "" : ",") + std::to_string(n);
      return "[" + out + "]";
    case TomlKind::kTable:
      // Relies on kTable holding exactly one table; with none this would index an empty vector.
      return render(value.tables[0]);
    case TomlKind::kTableArray:
      for (const TomlTable& t : value.tables) out += (out.empty() ? "" : ",") + render(t);
      return "[" + out + "]";
  }
  return "?";
}

std::string render(const TomlTable& table) {
  std::string out;
  // Keys are written raw, so a.b= is one key with a dot, while a nested table shows as a={b=...}.
  for (const TomlEntry& e : table) out += (out.empty() ? "" : ",") + e.key + "=" + render(e.value);
  return "{" + out + "}";
}

// What the BBS's loader makes of a file, written out as {key=value,...}.
TEST(TomlSubset, ReadsWhatTheLoaderAcceptsAsItReadsIt) {
  // Integers keep their low 32 bits: 4294967297 is 2^32 + 1 and gives 1, while
  // 99999999999999999999 is first held at the largest 64-bit long, whose low bits are all ones,
  // and gives -1. The 4089 x's with the 6 bytes around them make a line of exactly 4095 bytes, the
  // longest accepted.
  struct {
    std::string text;
    std::string read;
  } cases[] = {
      {"name = \"Utilities\"", "{name=\"Utilities\"}"},
      {"  # comment\n\n  key = \"v\"   # behind\n", "{key=\"v\"}"},
      {"k = \"a # b\"", "{k=\"a # b\"}"},
      {"k = \"a\\\"#b\"", "{k=\"a\\x22#b\"}"},
      {"k = \"\\t\\\"\\\\\\x41\\xe9\\q\\n\"", "{k=\"\\x09\\x22\\x5CA\\xE9q\\x0A\"}"},
      // CP437 bytes as they are; \u is no escape for the loader.
      {"k = \"Caf\x82 \xB0\xB1\"", "{k=\"Caf\\x82 \\xB0\\xB1\"}"},
      {"k = \"\\u00e9\"", "{k=\"u00e9\"}"},
      {"k = \"\\x4g\"", "{k=\"x4g\"}"},
      {"k = \"ab\\x00cd\"", "{k=\"ab\"}"},
      // Unclosed strings end with the line, text behind a value is ignored.
      {"k = \"abc   \nm = \"ab\\", "{k=\"abc\",m=\"ab\"}"},
      {"k = \"a\" junk", "{k=\"a\"}"},
      {"k = \"\"\"x\"\"\"", "{k=\"\"}"},
      {"k = \"v\"\r\nn = 5\r\n", "{k=\"v\",n=5}"},
      {"k = \"ab\0cd\"\nm = 1"s, "{k=\"ab\",m=1}"},
      {"a = 12\nb = -3\nc = +4\nd = 1_000\ne = 0x1F\nf = 3.5\ng = 2025-12-16",
       "{a=12,b=-3,c=4,d=1,e=0,f=3,g=2025}"},
      {"a = 4294967297\nb = 99999999999999999999\nc = -99999999999999999999", "{a=1,b=-1,c=0}"},
      {"t = true\nf = false # no\nu = true-ish", "{t=true,f=false,u=true}"},
      {"a = [\"x\", \"y\"]\nb = []\nc = [1, -2 ,3]\nd = [\"x\" \"y\"]\ne = [\"x\",",
       "{a=[\"x\",\"y\"],b=[],c=[1,-2,3],d=[\"x\",\"y\"],e=[\"x\"]}"},
      {"t = {a = \"x\", b = 2, c-d_e = true}\nu = {a = 1", "{t={a=\"x\",b=2,c-d_e=true},u={a=1}}"},
      {"t = [{a = 1}, {a = [2]}]", "{t=[{a=1},{a=[2]}]}"},
      {"\"quoted\" = 1\na.b = 2\nsp ace = 3", "{\"quoted\"=1,a.b=2,sp ace=3}"},
      {"a = 1\nb = 2\na = 3", "{a=3,b=2}"},
      {"[a.b]\nx = 1\n[ a ]\ny = 2\n[]\nz = 3\n[a.]\nw = 4", "{a={b={x=1},y=2,w=4},z=3}"},
      {"[[area]]\nname = \"A\"\n[[division]]\nkey = \"d\"\n[[area]]\nname = \"B\"\n[[a.b]]\nx = 1",
       "{area=[{name=\"A\"},{name=\"B\"}],division=[{key=\"d\"}],a.b=[{x=1}]}"},
      {"k = \"" + std::string(4089, 'x') + "\"", "{k=\"" + std::string(4089, 'x') + "\"}"},
  };
  for (const auto& c : cases) {
    // Names the failing case, cut short because some texts run to thousands of bytes.
    SCOPED_TRACE(c.text.substr(0, 80));
    TomlTable root;
    TomlError error;
    ASSERT_TRUE(toml_parse(c.text, root, error))
        << error.line << ":" << error.column << " " << error.message;
    EXPECT_EQ(render(root), c.read);
  }
}

TEST(TomlSubset, RefusesWhatTheLoaderRefusesWithLineAndColumn) {
  std::string nested = "k = ";
  // Each level adds 5 bytes after the first 4, so the 66th brace stands at column 4 + 65 * 5 + 1 =
  // 330, where the refusal is expected.
  for (int i = 0; i < 66; ++i) nested += "{a = ";
  nested += "1";
  struct {
    std::string text;
    // The column is that of the offending byte: the 4097-byte line is refused at 4096, the first
    // byte past the limit.
    int line, column;
    std::string message;
  } cases[] = {
      {"k = 'v'", 1, 5, "strings are written in double quotes"},
      {"k = [\n  \"a\"]", 1, 6, "an array holds strings, numbers or { } tables, on one line"},
      {"k = [true]", 1, 6, "an array holds strings, numbers or { } tables, on one line"},
      {"k = [\"a\", 1]", 1, 11, "an array that begins with a string holds strings"},
      {"k = [1, \"a\"]", 1, 9, "an array that begins with a number holds numbers"},
      {"k = [{a = 1}, 2]", 1, 15, "an array that begins with { } holds { } tables"},
      {"k = {= 1}", 1, 6, "expected a key of letters, digits, _ or - in { }"},
      {"k = {a 1}", 1, 8, "expected = after the key a"},
      {"k = {a = 'x'}", 1, 10, "strings are written in double quotes"},
      {"k = nope", 1, 5, "expected a string in double quotes, a number, true, false, [ ] or { }"},
      {"k = -", 1, 5, "expected a string in double quotes, a number, true, false, [ ] or { }"},
      {"k =", 1, 4, "expected a string in double quotes, a number, true, false, [ ] or { }"},
      {"k = \"\"\"\nline two\n\"\"\"", 2, 1, "expected key = value"},
      {"ok = 1\n  key \"v\"", 2, 3, "expected key = value"},
      {" = 5", 1, 2, "a key is missing before ="},
      {"[[area]", 1, 1, "a [[ ]] header must end with ]]"},
      {"  [area", 1, 3, "a [ ] header must end with ]"},
      {"[a..b]", 1, 4, "a table name has an empty part"},
      {"[" + std::string(128, 'a') + "]", 1, 2, "a part of a table name is longer than 127 bytes"},
      {"x = 1\n[[ x ]]", 2, 4, "x is not an array of tables"},
      {"[[x]]\n[x]", 2, 2, "x is not a table"},
      {"x = 1\n[x.y]", 2, 2, "x is not a table"},
      {"k = \"" + std::string(4091, 'x') + "\"", 1, 4096, "line longer than 4095 bytes"},
      {nested, 1, 330, "values nested too deep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    TomlTable root;
    TomlError error;
    // Stops here on an accepted text, since `error` would have nothing to compare; the rendered
    // table shows what was read instead.
    ASSERT_FALSE(toml_parse(c.text, root, error)) << render(root);
    EXPECT_EQ(error.line, c.line);
    EXPECT_EQ(error.column, c.column);
    EXPECT_EQ(error.message, c.message);
  }
}

TEST(TomlSubset, StringOfAKeyIsEmptyForOtherKinds) {
  TomlTable root;
  TomlError error;
  // Must succeed first: after a failed parse the lookups expecting empty text could pass for the
  // wrong reason.
  ASSERT_TRUE(toml_parse("s = \"x\"\nn = 5\na = [\"y\"]", root, error));
  EXPECT_EQ(toml_string_of(root, "s"), "x");
  EXPECT_EQ(toml_string_of(root, "n"), "");
  EXPECT_EQ(toml_string_of(root, "a"), "");
  EXPECT_EQ(toml_string_of(root, "missing"), "");
}

}  // namespace
