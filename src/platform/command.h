// The host layer: commands run through the host's command interpreter.
#pragma once

#include <string>

namespace platform {

// Runs a command through the host's command interpreter and waits for it;
// returns its raw status.
int run_command(const std::string& command);

}  // namespace platform
