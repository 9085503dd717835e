// Counting the transfers of a log into their catalogues: all passes are done
// in memory, then every touched catalogue is written once. The files are
// those a pass per transfer would leave: the catalogue with every transfer
// counted, its backup (FILESSAV) as it was before its latest counted
// transfer, the new content written to a temporary file beside the
// catalogue and renamed over it.
#pragma once

#include <cstddef>
#include <vector>

#include "logscan/download_record.h"

class ReplaceBatch;
class StatisticsFile;

struct CountRequest {
  const dl_found_rec* record = nullptr;  // area, catalogue and path filled
  bool ticed = false;
};

struct CountOutcome {
  // The requests counted: a prefix of them. When a catalogue cannot be read
  // or written, the counting stops at the first transfer into it, and every
  // catalogue holds exactly the transfers before that one.
  size_t counted = 0;
  // The messages of each counted request, in order.
  std::vector<std::vector<HeldMessage>> messages;
  // The reports of the failures, in the order they happened.
  std::vector<HeldMessage> failures;
  // The entries each counted request raised (0: its file has no entry).
  std::vector<int> raised;
};

// Counts the requests, in order, and makes the catalogues' new content (in
// their temporary files) and their backups ready in `batch`; the caller commits
// the batch (with the log's snapshot).
// Nothing is logged: the caller logs the messages of the counted requests
// and the failures (rdl_log_held). In a dry run nothing is written and
// `batch` stays empty: the new contents are kept in memory
// (uti_dry_run_keep) and the raised entries noted (rdl_dry_run_note).
CountOutcome rdl_count_downloads(const std::vector<CountRequest>& requests, ReplaceBatch& batch);

// Logs held messages; a statistics entry appends `record`'s statistics line.
void rdl_log_held(const std::vector<HeldMessage>& messages, const dl_found_rec& record,
                  StatisticsFile& statistics);

// Counts one transfer: 1 when its catalogue was rewritten, 0 when the
// catalogue, its new file or its backup could not be read or written.
int rdl_process_filesbbs(const dl_found_rec& record, int ticed);
