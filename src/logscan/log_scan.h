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

// Reads the log on from where `stream` stands and collects its transfer
// lines; `last_line` is the last time-stamped line read so far and is kept
// up to date. A last line without line end is left for a later run.
// Returns the number of transfers found. With `limit`, the reading stops
// right after the limit-th transfer line and `*more` tells whether it did.
int rdl_collect_transfers(platform::TextReader& stream, std::string& last_line,
                          std::vector<LogTransfer>& transfers, size_t limit = SIZE_MAX,
                          bool* more = nullptr);

// The transfers counted and committed together: a log of any size is read
// with memory for this many at a time.
constexpr size_t kTransfersAtOnce = 50000;

// Processes one log with its snapshot file: 1 when the log was processed to
// its end and the snapshot written, 0 when it stopped on a failure. When the
// log no longer holds the line stored in the snapshot, the rest of the
// `rotated` file (the name the log was rotated to) is counted first.
int rdl_read_logfile(const std::string& logfile, const std::string& snapshot,
                     const std::string& rotated = std::string());
