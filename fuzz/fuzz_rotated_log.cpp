// A rotated log as logrotate may leave it, compressed or not, whole or
// damaged: read line by line as the chain of a log reads it, each line's
// time stamp taken; and a folder's entry name against logrotate's names.
#include <cstdlib>

#include "fuzz_env.h"
#include "logscan/log_parser.h"
#include "logscan/rotated_logs.h"
#include "platform/text_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_reset();
  FuzzBytes input(data, size);
  if (input.byte() & 1) {
    static const RotatedNames names = rdl_rotated_names("log/max.log", "", false);
    RotatedFile file;
    if (rdl_match_rotated(names, input.rest(), &file) && file.key.empty()) abort();
    return 0;
  }
  const std::string path = fuzz_write("max.log.2.gz", input.rest());
  platform::TextReader reader;
  if (!reader.open_expanding(path)) return 0;
  std::string line;
  int64_t previous = 0;
  while (reader.read_line(line)) {
    const int64_t seconds = rdl_stamp_seconds(line);
    if (seconds < -1) abort();
    if (reader.position() < previous) abort();
    previous = reader.position();
  }
  if (!reader.damage().empty() && !reader.expanded()) abort();
  return 0;
}
