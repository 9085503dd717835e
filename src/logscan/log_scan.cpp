#include "logscan/log_scan.h"

#include <set>

#include "common/dry_run.h"
#include "common/log.h"
#include "common/progress.h"
#include "common/replace_batch.h"
#include "common/text.h"
#include "config/config.h"
#include "config/lookups.h"
#include "logscan/counting.h"
#include "logscan/dispatch.h"
#include "logscan/download_stats.h"
#include "logscan/dry_run.h"
#include "logscan/log_parser.h"
#include "logscan/logscan.h"
#include "logscan/rotated_logs.h"
#include "logscan/snapshot.h"
#include "platform/errors.h"
#include "platform/file_replacer.h"
#include "platform/files.h"
#include "platform/text_reader.h"

namespace {

// The day and time of a time-stamped line ("14 Dec 19:41:00"), or the line
// itself.
std::string stamp_of(const std::string& line) {
  return rdl_stamp_seconds(line) >= 0 ? line.substr(2, 15) : "\"" + line + "\"";
}

// Whether the time-stamped `line` is passed over, as CountAfter says.
bool passed_over(CountAfter* after, const std::string& line) {
  if (after == nullptr || after->started) return false;
  const int64_t time = rdl_stamp_seconds(line);
  // A time that cannot be read is no proof of an earlier line.
  if (after->stored_time >= 0 && time >= 0 && !rdl_stamp_after(time, after->stored_time))
    return true;
  after->started = true;
  uti_log('-',
          "No kept file of %s holds the last line read: transfers between %s and %s "
          "may be missing",
          uti_path_shown(after->logfile).c_str(), stamp_of(after->stored).c_str(),
          stamp_of(line).c_str());
  return false;
}

}  // namespace

void rdl_report_nothing_after(const CountAfter& after) {
  if (after.started) return;
  uti_log('-', "No kept file of %s holds the last line read: transfers after %s may be missing",
          uti_path_shown(after.logfile).c_str(), stamp_of(after.stored).c_str());
}

int rdl_collect_transfers(platform::TextReader& stream, std::string& last_line,
                          std::vector<LogTransfer>& transfers, size_t limit, bool* more,
                          CountAfter* after) {
  int found = 0;
  if (more != nullptr) *more = false;
  bool stamped_read = false;  // a time-stamped line read here, not in the search
  std::string previous;
  std::string_view read;
  bool had_line_end = false;
  while (stream.read_line_view(&read, &had_line_end)) {
    uti_progress(stream.position());
    // A line still being written has no line end yet; it is read, whole, in
    // a later run, because the snapshot stops before it.
    if (!had_line_end) break;
    if (!rdl_is_time_stamped(read)) continue;
    if (after != nullptr && !after->started && passed_over(after, std::string(read))) continue;
    previous.swap(last_line);
    last_line.assign(read.data(), read.size());
    const std::string& line = last_line;
    const bool previous_read_here = stamped_read;
    stamped_read = true;

    // Most lines of a log are no transfers: only transfers are parsed.
    if (rdl_transfer_kind(line) == TransferKind::kNone) continue;
    LogTransfer transfer;
    switch (rdl_parse_transfer(line, transfer.record)) {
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
    uti_progress_found();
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
  // A transfer whose area could not be looked up ends what is counted now.
  size_t end = 0;
  while (end < transfers.size() && !decisions[end].failed) ++end;
  std::vector<CountRequest> requests;
  std::vector<size_t> position_of_request;
  requests.reserve(end);
  position_of_request.reserve(end);
  for (size_t at = 0; at < end; ++at) {
    if (!decisions[at].counts) continue;
    requests.push_back({&transfers[at].record, decisions[at].ticed});
    position_of_request.push_back(at);
  }
  outcome = rdl_count_downloads(requests, batch);
  if (outcome.counted < requests.size()) return position_of_request[outcome.counted];
  if (end < transfers.size()) {
    // Its report comes after what was counted before it.
    for (HeldMessage& note : decisions[end].notes) outcome.failures.push_back(std::move(note));
    decisions[end].notes.clear();
  }
  return end;
}

// Logs, in transfer order, what was done with each transfer before `stop`,
// then the failures.
void log_counted(const std::vector<LogTransfer>& transfers,
                 const std::vector<DispatchedTransfer>& decisions, const CountOutcome& outcome,
                 size_t stop) {
  StatisticsFile statistics(tly_dl_log());
  size_t request = 0;
  const std::vector<std::vector<HeldMessage>>& messages = outcome.messages;
  for (size_t at = 0; at < stop; ++at) {
    // The passes made each transfer's messages catalogue by catalogue, so
    // they lie apart in memory: they are asked for a few transfers ahead.
    if (request + 8 < messages.size()) __builtin_prefetch(messages[request + 8].data());
    if (request + 4 < messages.size() && !messages[request + 4].empty())
      __builtin_prefetch(messages[request + 4].front().text.data());
    const dl_found_rec& record = transfers[at].record;
    rdl_log_held(decisions[at].notes, record, statistics);
    if (decisions[at].counts) rdl_log_held(messages[request++], record, statistics);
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
  if (flg_dry_run) return rdl_dry_run_part(transfers);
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
      uti_log('-', "Journal %s kept, the next run completes it", uti_path_shown(journal).c_str());
    } else {
      counted = false;
    }
    ok = false;
  }
  log_counted(transfers, decisions, outcome, counted ? stop : 0);
  return complete && ok ? 1 : 0;
}

}  // namespace

namespace {

// Counts the transfers that `log` holds from where it stands, part by part,
// each part with its own snapshot. 1 when the log was read to its end (for
// a compressed file: to its end or its damage).
int count_log(const std::string& logfile, platform::TextReader& log, std::string& last_line,
              const std::string& snapshot, const std::string& journal,
              CountAfter* after = nullptr) {
  // A log of any size: its transfers are counted part by part, each part
  // with its own snapshot, so memory holds one part at a time. The vector's
  // room stays with the run instead of being given back for each part.
  bool more = true;
  std::vector<LogTransfer> transfers;
  transfers.reserve(kTransfersAtOnce);
  int found = rdl_collect_transfers(log, last_line, transfers, kTransfersAtOnce, &more, after);
  for (;;) {
    uti_log('+', "Found %d possible download(s)", found);
    if (!more) break;
    if (!count_part(transfers, last_line, snapshot, journal)) return 0;
    transfers.clear();
    found = rdl_collect_transfers(log, last_line, transfers, kTransfersAtOnce, &more, after);
  }
  if (!count_part(transfers, last_line, snapshot, journal)) return 0;
  // What was read before a read error is counted; the rest waits for the
  // next run, and the error stops the counting as any other failure does.
  if (!log.ok()) {
    platform::set_last_error(log.error());
    uti_perror(platform::_strerror(logfile));
    return 0;
  }
  return 1;
}

// The rotated files of one log, newest first, as the walk over them reads
// them; each damaged one is reported once.
class RotatedChain {
 public:
  RotatedChain(std::vector<std::string> files, const std::string& snapshot,
               const std::string& journal)
      : files_(std::move(files)), snapshot_(snapshot), journal_(journal) {}

  size_t size() const { return files_.size(); }
  const std::string& name(size_t at) const { return files_[at]; }

  // Opens file `at` into `reader`; false (reported) when it cannot be.
  bool open(size_t at, platform::TextReader& reader) const {
    if (reader.open_expanding(files_[at])) return true;
    uti_perror(platform::_strerror(files_[at]));
    return false;
  }

  // Searches the files from the newest back for the stored line: the
  // position of the file that holds it, the reader standing behind it, or
  // size() when none does. false (reported) when a file cannot be read: the
  // line may lie in it.
  bool find(const std::string& stored, platform::TextReader& reader, std::string& last_line,
            size_t* holder) {
    for (size_t at = 0; at < files_.size(); ++at) {
      if (!open(at, reader)) return false;
      last_line.clear();
      if (rdl_skip_to_line(reader, stored, last_line)) {
        *holder = at;
        return true;
      }
      if (!read_through(at, reader)) return false;
    }
    *holder = files_.size();
    last_line.clear();
    return true;
  }

  // Counts file `at` from where `reader` stands; 1 when it was read to its
  // end, or to a damage, which is reported.
  int count(size_t at, platform::TextReader& reader, std::string& last_line, CountAfter* after) {
    Progress progress(files_[at], reader.expanded() ? 0 : uti_file_size(files_[at]), "transfer(s)",
                      "lines");
    if (!count_log(files_[at], reader, last_line, snapshot_, journal_, after)) return 0;
    return read_through(at, reader) ? 1 : 0;
  }

  // Opens and counts file `at` whole.
  int count_whole(size_t at, std::string& last_line, CountAfter* after) {
    platform::TextReader reader;
    if (!open(at, reader)) return 0;
    uti_log('+', "Processing the rotated log %s", uti_path_shown(files_[at]).c_str());
    return count(at, reader, last_line, after);
  }

 private:
  // After file `at` was read to its end: false (reported) on a read error;
  // a damage is reported, and what lay before it stands for the file.
  bool read_through(size_t at, const platform::TextReader& reader) {
    if (!reader.ok()) {
      platform::set_last_error(reader.error());
      uti_perror(platform::_strerror(files_[at]));
      return false;
    }
    if (!reader.damage().empty() && damaged_.insert(at).second)
      uti_log('-', "Rotated log %s is read up to its damage: %s",
              uti_path_shown(files_[at]).c_str(), reader.damage().c_str());
    return true;
  }

  std::vector<std::string> files_;
  const std::string& snapshot_;
  const std::string& journal_;
  std::set<size_t> damaged_;
};

// The log no longer holds the stored line: it was rotated since the last
// run (once or more), or cleared. The rotated files are searched from the
// newest back; from the one that holds the line, every line behind it is
// counted, through the newer rotated files and then `log` from its
// beginning. When none holds it, the lines after the stored line's time
// are counted, from the oldest kept file on, and the gap is reported. Each
// part's snapshot holds a line of the file it was read from, so a run
// stopped anywhere in the chain finds its place again.
int count_chain(const std::string& logfile, platform::TextReader& log, const std::string& stored,
                const std::string& rotated, const std::string& snapshot,
                const std::string& journal) {
  std::vector<std::string> files;
  if (!rdl_find_rotated(logfile, rotated, &files)) return 0;
  RotatedChain chain(std::move(files), snapshot, journal);
  std::string last_line;
  size_t holder = 0;
  CountAfter after;
  CountAfter* from = nullptr;
  {
    platform::TextReader reader;
    if (!chain.find(stored, reader, last_line, &holder)) return 0;
    if (holder < chain.size()) {
      uti_log('+', "Processing the rest of the rotated log %s",
              uti_path_shown(chain.name(holder)).c_str());
      if (!chain.count(holder, reader, last_line, nullptr)) return 0;
    } else {
      // Until a line after the stored one is read, the snapshot keeps it:
      // a run stopped before then passes over the same lines again.
      after.logfile = logfile;
      after.stored = stored;
      after.stored_time = rdl_stamp_seconds(stored);
      from = &after;
      last_line = stored;
    }
  }
  for (size_t at = holder; at-- > 0;)
    if (!chain.count_whole(at, last_line, from)) return 0;
  if (chain.size() > 0)
    uti_log('+', "Processing %s from its beginning", uti_path_shown(logfile).c_str());
  if (!count_log(logfile, log, last_line, snapshot, journal, from)) return 0;
  if (from != nullptr) rdl_report_nothing_after(after);
  return 1;
}

}  // namespace

int rdl_read_logfile(const std::string& logfile, const std::string& snapshot,
                     const std::string& rotated) {
  uti_log('+', "Processing %s (%s)", uti_path_shown(logfile).c_str(),
          uti_path_shown(snapshot).c_str());
  // A run stopped while it replaced the files of this log is completed
  // first; until it is, the log is not read again.
  const std::string journal = uti_journal_path(snapshot);
  if (!uti_roll_forward(journal)) return 0;
  Progress progress(logfile, uti_file_size(logfile), "transfer(s)", "lines");
  platform::TextReader log;
  std::string last_line, not_found;
  if (!rdl_ignore_lines(logfile, snapshot, log, last_line, &not_found)) return 0;
  if (!not_found.empty()) return count_chain(logfile, log, not_found, rotated, snapshot, journal);
  return count_log(logfile, log, last_line, snapshot, journal);
}

int tly_process_logfiles() {
  uti_log(':', "Processing downloads from Logfiles");
  std::string logfile, snapshot;
  for (size_t pair = 0; tly_get_logfile(logfile, snapshot); ++pair) {
    if (!platform::file_exists(logfile)) {
      uti_log('-', "Error accessing File %s", uti_path_shown(logfile).c_str());
      continue;
    }
    if (!rdl_read_logfile(logfile, snapshot, tly_rotated_logfile(pair))) break;
  }
  if (flg_dry_run) rdl_dry_run_report();
  uti_log('+', "Processing complete");
  return 0;
}
