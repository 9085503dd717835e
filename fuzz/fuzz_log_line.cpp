// A log line through the time-stamp test, the transfer parser and the drive
// translation, as the log scan takes it.
#include <cstdlib>

#include "common/text.h"
#include "config/config.h"
#include "config/lookups.h"
#include "fuzz_env.h"
#include "logscan/log_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_reset();
  FuzzBytes input(data, size);
  if (input.byte() & 1) uti_add_to_list(translist, std::string("CD"));
  translist.rewind();
  std::string line = input.rest();
  if (!rdl_is_time_stamped(line)) return 0;
  uti_strupr(line);
  dl_found_rec record;
  if (rdl_parse_transfer(line, record) != ParseResult::kParsed) return 0;
  if (record.month < 1 || record.month > 13) abort();
  tly_translate_drive(record.path);
  return 0;
}
