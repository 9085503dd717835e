// The token engine: "$" [-][0][width] name "$" in template and command lines
// is replaced by the name's current value, formatted to the width.
#pragma once

#include <string>

// Sets the value of a token, adding the name or replacing its old value.
void Add_Replace_Value(const std::string& name, const std::string& text);

// The value set for `name`: 1 and `value` filled, or 0 and `value` empty.
int Get_Replace_Value(const std::string& name, std::string& value);

// The value of a token before formatting: HOUR24, HOUR12 and EURODATE from the
// local time, every other name from the values set.
void Get_Replacement(const std::string& name, std::string& value);

// Replaces every token of the line in place.
void Match_Tokens(std::string& line);

// Forgets every value (for tests).
void Clear_Replace_List();
