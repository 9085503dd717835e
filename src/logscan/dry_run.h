// The log scan in a dry run (-n): the transfers are dispatched and counted in
// memory as in a real run, and the console tells, once every log is read,
// which entries of which catalogues the run would raise and which transfers
// it would pass over and why.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "logscan/download_record.h"

// An entry that the counting raised: its catalogue line, and its counter
// before and after.
struct RaisedEntry {
  std::string name;
  uint32_t line = 0;
  int64_t before = 0;
  int64_t after = 0;
};

// Notes the entries raised in one catalogue by a part of a log; a later part
// or log raising the same line again moves its counter after on.
void rdl_dry_run_note(const std::string& catalogue, const std::vector<RaisedEntry>& entries);

// Counts one part of a log without writing anything: 1 when every transfer
// that counts was counted, 0 when a catalogue could not be read (reported as
// in a real run).
int rdl_dry_run_part(std::vector<LogTransfer>& transfers);

// The lines that tell what the scan would do, to the console.
void rdl_dry_run_report();
