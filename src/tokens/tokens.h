// The token engine: "$" [-][0][width] name "$" in template and command lines
// is replaced by the name's current value, formatted to the width.
#pragma once

#include <cstdint>
#include <string>

// One token name with its current value.
struct Replace_Value {
  std::string name;
  std::string text;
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

// The value set for `name`: 1 and `value` filled, or 0 and `value` empty.
int Get_Replace_Value(const std::string& name, std::string& value);

// The value of a token before formatting: HOUR24, HOUR12 and EURODATE from the
// local time, every other name from the values set.
void Get_Replacement(const std::string& name, std::string& value);

// Reads flags, width and name from the text between the two '$'.
void Format_Token(const std::string& token_text, Token_Spec& token);

// Looks the token's value up and stores it, formatted, in `token.text`.
void Replace_Token_Text(Token_Spec& token);

// Replaces every token of the line in place.
void Match_Tokens(std::string& line);

// Forgets every value (for tests).
void Clear_Replace_List();
