// The configuration reader over any bytes, then every accessor and the
// counter field formed with the settings read.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "catalogue/entry.h"
#include "config/config.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_reset();
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string upper = text;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // The program log may be named anywhere; the fuzzer must not write there.
  if (upper.find("TLY_LOGFILE") != std::string::npos) return 0;

  if (tly_read_configfile(fuzz_write("tly.cfg", text)) != 1) return 0;
  // TOP_TEN is held to 0..99 and the tables fit it.
  const int32_t top = tly_top_ten();
  if (top < 0 || top > 99 || dl_rec.size() != static_cast<size_t>(top) + 5 ||
      dl_rec_full.size() != dl_rec.size())
    abort();
  tly_top_ten_min();
  tly_debug();
  tly_max_tlylen();
  tly_zero_padding();
  tly_seek_maxfiles();
  tly_ignore_ticdown();
  tly_tic_pre();
  tly_kill_ctrlz();
  tly_kill_asc255();
  tly_kill_char();
  tly_trunc_line();
  tly_bbs_lines();
  tly_max_version();

  // Whatever the settings, a counter field keeps its count.
  for (const char* old : {"", "5 ", "99999999999 ", "-7 "}) {
    std::string counter = old;
    uti_update_counter(counter, 1);
    if (counter.size() < 4) abort();  // delimiters, at least one digit, blank
  }
  return 0;
}
