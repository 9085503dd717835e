// The form of each list and the character set of the BBS's files, as the
// configuration gives them.
#pragma once

#include <string>

#include "tokens/escape.h"

// BBS_CHARSET; a name the list writer does not know acts as CP437.
Charset tly_catalogue_charset();

// Reports a BBS_CHARSET the list writer does not know.
void tly_check_charset();

// The style of a list whose form the setting `keyword` names as `value`;
// false, reported, for an unknown form.
bool tly_list_style(const char* keyword, const std::string& value, List_Style& style);
