// The token engine: "$" [-][0][width] name "$" in template and command lines
// is replaced by the name's current value, formatted to the width.
#pragma once

#include <cstdint>
#include <string>

#include "tokens/escape.h"

// One token name with its current value.
struct Replace_Value {
  std::string name;
  std::string text;
  bool data = false;  // from the BBS's files: escaped for the list's form
};

// One token as read from a line.
struct Token_Spec {
  std::string name;
  std::string text;  // the formatted value
  int32_t width = 0;
  bool left_justify = false;
  bool zero_pad = false;
};

// The widest formatted value; a larger width acts as this one.
constexpr int32_t kMaxTokenWidth = 511;

// Sets the value of a token, adding the name or replacing its old value.
void Add_Replace_Value(const std::string& name, const std::string& text);

// The same for a value that comes from the BBS's files (a file name, a
// description, an area name): it is escaped for the form of the list it is
// written into.
void Add_Replace_Data(const std::string& name, const std::string& text);

// Whether the value set for `name` came from the BBS's files.
bool Is_Replace_Data(const std::string& name);

// The value set for `name`: 1 and `value` filled, or 0 and `value` empty.
int Get_Replace_Value(const std::string& name, std::string& value);

// The value of a token before formatting: HOUR24, HOUR12 and EURODATE from the
// local time, every other name from the values set.
void Get_Replacement(const std::string& name, std::string& value);

// Reads flags, width and name from the text between the two '$'.
void Format_Token(const std::string& token_text, Token_Spec& token);

// Looks the token's value up and stores it, formatted, in `token.text`; a
// value from the BBS's files is escaped for `style`, and the width counts
// the characters of its character set.
void Replace_Token_Text(Token_Spec& token, const List_Style& style = List_Style{});

// Replaces every token of the line in place.
void Match_Tokens(std::string& line, const List_Style& style = List_Style{});

// Forgets every value (for tests).
void Clear_Replace_List();
