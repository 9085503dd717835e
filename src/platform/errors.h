// The host layer: error numbers and their texts.
#pragma once

#include <string>

#include "platform/flavour.h"

namespace platform {

// The current error number of the last failed call (errno).
int last_error();
void set_last_error(int err);
// The host's text for an error number.
std::string error_text(int err);
// `prefix` (a path, named as the host spells it), ": " and the system's text
// for the current error number. The Windows build ends the text with a line
// feed and leaves out ": " when the prefix is empty.
std::string _strerror(const std::string& prefix);
std::string format_strerror(const std::string& prefix, const std::string& text, Flavour flavour);

}  // namespace platform
