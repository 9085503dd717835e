// One transfer found in a log, and the messages that wait for its outcome.
#pragma once

#include <string>

// A transfer line of a log: the file's path (after drive translation, later
// the area's download path with the file name), its area and catalogue, and
// the date and time the line gives. The log carries no year.
struct dl_found_rec {
  std::string path;
  std::string area;
  std::string filesbbs;
  int day = 0;
  int month = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// A transfer as the log scan collects it: the record, and the last
// time-stamped line read before the transfer's own line, which is where the
// next run has to start when this transfer cannot be counted now.
struct LogTransfer {
  dl_found_rec record;
  std::string stamped_before;
  // False when no time-stamped line was read in this run before this one
  // (the snapshot then has nothing better to hold than what it holds).
  bool has_stamped_before = false;
};

// A message of the dispatch and the counting, held back until it is known
// that its transfer counts in this run, so that the program log tells in
// transfer order what was done. With `statistics` set, the statistics line
// of its transfer is appended just before it is logged, and it is the line
// of a raised entry: `text` holds only the new counter field, and the line
// ("TICed    %s%s <%s>" when `ticed`, else "Download %s%s <%s>", with the
// file name and area of the transfer) is put together as it is logged
// (rdl_held_text), since a log scan holds one for every transfer.
struct HeldMessage {
  char level = ':';
  std::string text;
  bool statistics = false;
  bool ticed = false;
};
