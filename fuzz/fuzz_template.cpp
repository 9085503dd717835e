// A template or command line through the token engine.
#include <cstdlib>

#include "fuzz_env.h"
#include "platform/clock.h"
#include "tokens/tokens.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_reset();
  platform::set_test_clock(983610307);  // 2001-03-03 09:05:07 UTC
  Add_Replace_Value("TOPNAME", "FILE.ZIP");
  Add_Replace_Value("TOPTLY", "99999999999");
  Add_Replace_Value("TOPDESC", std::string(600, 'd'));
  Add_Replace_Value("EMPTY", "");
  std::string line(reinterpret_cast<const char*>(data), size);
  Match_Tokens(line);
  // A token's value is at most kMaxTokenWidth wide, so no line grows
  // without bound: each "$x$" (three bytes at least) gives at most that.
  if (line.size() > size + (size / 3 + 1) * (kMaxTokenWidth + 600)) abort();
  return 0;
}
