// The host layer: the flavour of the program built (OS/2 or Windows).
#pragma once

namespace platform {

// The two programs behave alike but for a few points; this constant, fixed
// when a program is built, tells them apart.
enum class Flavour { Os2, Win32 };
extern const Flavour kBuildFlavour;

}  // namespace platform
