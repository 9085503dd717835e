// The flavour constant of one program, chosen when it is built.
#include "platform/flavour.h"

#if defined(TLY_FLAVOUR_OS2)
const platform::Flavour platform::kBuildFlavour = platform::Flavour::Os2;
#elif defined(TLY_FLAVOUR_WIN32)
const platform::Flavour platform::kBuildFlavour = platform::Flavour::Win32;
#else
#error "build with TLY_FLAVOUR_OS2 or TLY_FLAVOUR_WIN32"
#endif
