// A catalogue line through the split, the counter field and the
// composition, as the counting pass and the maintenance take it, with the
// settings that shape the line taken from the input's first bytes.
#include <cstdlib>

#include "catalogue/entry.h"
#include "config/config.h"
#include "fuzz_env.h"
#include "logscan/catalogue_pass.h"
#include "update/catalogue_rewrite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_reset();
  FuzzBytes input(data, size);
  MAX_TLYLEN_V = input.number();
  ZERO_PADDING_V = input.number();
  TRUNC_LINE = input.number();
  KILL_ASC255 = input.number();
  KILL_CTRLZ = input.number();
  KILL_CHAR = input.number();
  const bool plain_delimiters = (input.byte() & 3) != 0;
  if (!plain_delimiters) {
    LEFT_TLY_V = std::string(1, static_cast<char>(input.byte()));
    RGHT_TLY_V = std::string(1, static_cast<char>(input.byte()));
  }
  const std::string line = input.rest();

  rdl_entry_name(line);
  if (uti_is_file(line)) {
    std::string name, option, counter, rest;
    uti_split_line(line, name, option, counter, rest);
    uti_update_counter(counter, 1);
    // The field always holds a count: an empty field would lose it.
    if (counter.size() < 4) abort();
    const std::string composed = uti_compose_entry(name, option, counter, rest);
    if (composed.compare(0, name.size(), name) != 0) abort();
    if (composed.size() < rest.size() ||
        composed.compare(composed.size() - rest.size(), rest.size(), rest) != 0)
      abort();
  }

  // The maintenance's rewrite is stable: a second rewrite changes nothing
  // (unless lines are cut, or the delimiters can stand for other parts).
  int files = 0;
  const std::string once = upd_rewrite_line(line, files);
  if (plain_delimiters && tly_trunc_line() <= 12 && upd_rewrite_line(once, files) != once) abort();
  return 0;
}
