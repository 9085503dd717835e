#include "logscan/log_scan.h"

#include "common/log.h"
#include "common/replace_batch.h"
#include "common/text.h"
#include "config/config.h"
#include "config/lookups.h"
#include "logscan/counting.h"
#include "logscan/dispatch.h"
#include "logscan/download_stats.h"
#include "logscan/log_parser.h"
#include "logscan/logscan.h"
#include "logscan/snapshot.h"
#include "platform/platform.h"

int rdl_collect_transfers(platform::TextReader& stream, std::string& last_line,
                          std::vector<LogTransfer>& transfers, size_t limit, bool* more) {
  int found = 0;
  if (more != nullptr) *more = false;
  bool stamped_read = false;  // a time-stamped line read here, not in the search
  std::string line, previous;
  bool had_line_end = false;
  while (stream.read_line(line, &had_line_end)) {
    // A line still being written has no line end yet; it is read, whole, in
    // a later run, because the snapshot stops before it.
    if (!had_line_end) break;
    if (!rdl_is_time_stamped(line)) continue;
    previous.swap(last_line);
    last_line = line;
    const bool previous_read_here = stamped_read;
    stamped_read = true;

    std::string upper = line;
    uti_strupr(upper);
    LogTransfer transfer;
    switch (rdl_parse_transfer(upper, transfer.record)) {
      case ParseResult::kNotTransfer:
        continue;
      case ParseResult::kUnreadable:
        uti_log(':', "Transfer line could not be read, not counted: %s", line.c_str());
        continue;
      case ParseResult::kParsed:
        break;
    }
    tly_translate_drive(transfer.record.path);
    if (tly_debug()) uti_log(':', "Download found : %s", transfer.record.path.c_str());
    transfer.stamped_before = previous;
    transfer.has_stamped_before = previous_read_here;
    transfers.push_back(std::move(transfer));
    ++found;
    if (static_cast<size_t>(found) >= limit) {
      if (more != nullptr) *more = true;
      break;
    }
  }
  return found;
}

namespace {

// Counts the transfers into `batch`. Returns the position of the first
// transfer that could not be counted, or the number of transfers when all
// were dealt with.
size_t count_transfers(std::vector<LogTransfer>& transfers,
                       std::vector<DispatchedTransfer>& decisions, ReplaceBatch& batch,
                       CountOutcome& outcome) {
  decisions = rdl_dispatch_transfers(transfers);
  std::vector<CountRequest> requests;
  std::vector<size_t> position_of_request;
  for (size_t at = 0; at < transfers.size(); ++at) {
    if (!decisions[at].counts) continue;
    requests.push_back({&transfers[at].record, decisions[at].ticed});
    position_of_request.push_back(at);
  }
  outcome = rdl_count_downloads(requests, batch);
  return outcome.counted < requests.size() ? position_of_request[outcome.counted]
                                           : transfers.size();
}

// Logs, in transfer order, what was done with each transfer before `stop`,
// then the failures.
void log_counted(const std::vector<LogTransfer>& transfers,
                 const std::vector<DispatchedTransfer>& decisions, const CountOutcome& outcome,
                 size_t stop) {
  StatisticsFile statistics(tly_dl_log());
  size_t request = 0;
  for (size_t at = 0; at < stop; ++at) {
    const dl_found_rec& record = transfers[at].record;
    rdl_log_held(decisions[at].notes, record, statistics);
    if (decisions[at].counts) rdl_log_held(outcome.messages[request++], record, statistics);
  }
  statistics.close();
  for (const HeldMessage& failure : outcome.failures)
    uti_log_to_file(tly_logfile(), failure.text, failure.level);
}

}  // namespace

namespace {

// Counts a part of the log's transfers and replaces the catalogues and the
// snapshot together. 1 when all of them were counted, 0 on a failure.
int count_part(std::vector<LogTransfer>& transfers, const std::string& last_line,
               const std::string& snapshot, const std::string& journal) {
  // The snapshot is made ready before any catalogue is written: when it
  // cannot be written, nothing is counted (the next run would count it all
  // again). It is replaced together with the catalogues.
  ReplaceBatch batch;
  platform::FileReplacer* replacer = batch.begin(snapshot);
  if (replacer == nullptr) {
    uti_perror(platform::_strerror(snapshot));
    return 0;
  }
  std::vector<DispatchedTransfer> decisions;
  CountOutcome outcome;
  const size_t stop = count_transfers(transfers, decisions, batch, outcome);

  // After a failure the next run starts at the first transfer not counted:
  // the snapshot gets the time-stamped line before it, or stays as it is
  // when this run read none.
  const bool complete = stop == transfers.size();
  const bool keeps_snapshot = !complete && !transfers[stop].has_stamped_before;
  bool ok = true;
  if (keeps_snapshot) {
    batch.drop(replacer);
  } else {
    const std::string& stored = complete ? last_line : transfers[stop].stamped_before;
    ok = replacer->write_line(stored);
    if (!ok) {
      uti_perror(platform::_strerror(snapshot));
      batch.abort();
    }
  }
  // Counted means: in place, or put in place by the journal in the next run.
  bool counted = ok;
  std::string failed;
  if (ok && !batch.commit(journal, &failed)) {
    uti_perror(platform::_strerror(failed));
    if (batch.left_for_next_run()) {
      uti_log('-', "Journal %s kept, the next run completes it", journal.c_str());
    } else {
      counted = false;
    }
    ok = false;
  }
  rdl_remove_new_files(outcome);
  log_counted(transfers, decisions, outcome, counted ? stop : 0);
  return complete && ok ? 1 : 0;
}

}  // namespace

int rdl_read_logfile(const std::string& logfile, const std::string& snapshot) {
  uti_log('+', "Processing %s (%s)", logfile.c_str(), snapshot.c_str());
  // A run stopped while it replaced the files of this log is completed
  // first; until it is, the log is not read again.
  const std::string journal = uti_journal_path(snapshot);
  if (!uti_roll_forward(journal)) return 0;
  platform::TextReader log;
  std::string last_line;
  if (!rdl_ignore_lines(logfile, snapshot, log, last_line)) return 0;
  // A log of any size: its transfers are counted part by part, each part
  // with its own snapshot, so memory holds one part only.
  bool more = true;
  while (more) {
    std::vector<LogTransfer> transfers;
    const int found = rdl_collect_transfers(log, last_line, transfers, kTransfersAtOnce, &more);
    uti_log('+', "Found %d possible download(s)", found);
    if (!count_part(transfers, last_line, snapshot, journal)) return 0;
  }
  // What was read before a read error is counted; the rest waits for the
  // next run, and the error stops the counting as any other failure does.
  if (!log.ok()) {
    platform::set_last_error(log.error());
    uti_perror(platform::_strerror(logfile));
    return 0;
  }
  return 1;
}

int tly_process_logfiles() {
  uti_log(':', "Processing downloads from Logfiles");
  std::string logfile, snapshot;
  while (tly_get_logfile(logfile, snapshot)) {
    if (!platform::file_exists(logfile)) {
      uti_log('-', "Error accessing File %s", logfile.c_str());
      continue;
    }
    if (!rdl_read_logfile(logfile, snapshot)) break;
  }
  uti_log('+', "Processing complete");
  return 0;
}
