// The scan of one log: the transfers it holds behind its snapshot line are
// collected, dispatched, counted, and the snapshot is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "logscan/download_record.h"

namespace platform {
class TextReader;
}

// Where the counting starts when no kept file of a log holds the line
// stored in its snapshot: behind the stored line's time. From the oldest
// kept file on, the time-stamped lines up to that time are passed over (they
// are not read, for the snapshot either); the first line after it starts
// the counting, and is reported with the stored time: the transfers between
// the two may be missing.
struct CountAfter {
  std::string logfile;      // the log, for the report
  std::string stored;       // the stored line
  int64_t stored_time = -1;  // its time (rdl_stamp_seconds); -1: unknown
  bool started = false;     // a line after it was read, and reported
};

// Reads the log on from where `stream` stands and collects its transfer
// lines; `last_line` is the last time-stamped line read so far and is kept
// up to date. A last line without line end is left for a later run.
// Returns the number of transfers found. With `limit`, the reading stops
// right after the limit-th transfer line and `*more` tells whether it did.
// With `after`, lines are passed over as CountAfter says.
int rdl_collect_transfers(platform::TextReader& stream, std::string& last_line,
                          std::vector<LogTransfer>& transfers, size_t limit = SIZE_MAX,
                          bool* more = nullptr, CountAfter* after = nullptr);

// Reports, once the chain was read, that no kept file held the stored line
// and no kept line came after it.
void rdl_report_nothing_after(const CountAfter& after);

// The transfers counted and committed together: a log of any size is read
// with memory for this many at a time.
constexpr size_t kTransfersAtOnce = 50000;

// Processes one log with its snapshot file: 1 when the log was processed to
// its end and the snapshot written, 0 when it stopped on a failure. When the
// log no longer holds the line stored in the snapshot, it was rotated: the
// rotated files (found as ROTATED_LOG value `rotated` says, rotated_logs.h)
// are searched from the newest back to the one that holds the line, and
// every line behind it is counted, oldest first, through the newer rotated
// files and the log.
int rdl_read_logfile(const std::string& logfile, const std::string& snapshot,
                     const std::string& rotated = std::string());
