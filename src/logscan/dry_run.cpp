/*
 * Runs the scan's dispatch and counting for a dry run and gathers what would change in one tally
 * that lasts as long as the process. rdl_dry_run_part handles one part of a log and records the
 * transfers passed over, while rdl_dry_run_note takes in the raised entries, catalogue by
 * catalogue. rdl_dry_run_report reads the tally and belongs after the last part. Nothing here
 * empties the tally, so parts and logs add up.
 */
#include "logscan/dry_run.h"

#include <map>
#include <unordered_map>

#include "common/log.h"
#include "common/replace_batch.h"
#include "config/config.h"
#include "logscan/catalogue_pass.h"
#include "logscan/counting.h"
#include "logscan/dispatch.h"
#include "platform/paths.h"

namespace {

// The map is ordered by line, so the report follows the catalogue's own order and not that of the
// downloads.
struct RaisedCatalogue {
  std::string path;                         // as the first transfer into it names it
  std::map<uint32_t, RaisedEntry> entries;  // by line
};

struct Tally {
  std::vector<RaisedCatalogue> catalogues;  // in the order first counted into
  // Holds positions in `catalogues` and not pointers, because a growing vector moves its elements.
  std::unordered_map<std::string, size_t> by_identity;
  std::vector<std::string> passed_over;  // "path: reason", in log order
  int64_t mail_files = 0;                // passed over without a line each
};

Tally& tally() {
  static Tally t;
  return t;
}

// The caller keeps kMailFile and kNot away from here; the text after the switch covers them so
// that a string comes back for these two as well.
const char* reason(PassedOver passed_over) {
  switch (passed_over) {
    case PassedOver::kTic:
      return "TIC";
    case PassedOver::kNoArea:
      return "no area";
    case PassedOver::kNoCatalogue:
      return "no catalogue";
    case PassedOver::kMailFile:
    case PassedOver::kNot:
      break;
  }
  return "mail file";
}

}  // namespace

void rdl_dry_run_note(const std::string& catalogue, const std::vector<RaisedEntry>& entries) {
  Tally& t = tally();
  // With two catalogues held, a new identity gets position 2, where the push_back below then puts
  // it. For a known identity emplace changes nothing and the old position is used, so one file
  // reached under two paths stays one catalogue.
  auto found = t.by_identity.emplace(platform::file_identity(catalogue), t.catalogues.size());
  if (found.second) t.catalogues.push_back({catalogue, {}});
  RaisedCatalogue& raised = t.catalogues[found.first->second];
  for (const RaisedEntry& entry : entries) {
    auto it = raised.entries.emplace(entry.line, entry).first;
    it->second.after = entry.after;
  }
}

int rdl_dry_run_part(std::vector<LogTransfer>& transfers) {
  const std::vector<DispatchedTransfer> decisions = rdl_dispatch_transfers(transfers);
  std::vector<CountRequest> requests;
  std::vector<size_t> position_of_request;
  for (size_t at = 0; at < transfers.size(); ++at) {
    if (!decisions[at].counts) continue;
    // The request points into `transfers`, which must not grow or shrink until the counting is
    // done.
    requests.push_back({&transfers[at].record, decisions[at].ticed});
    position_of_request.push_back(at);
  }
  ReplaceBatch unused;  // stays empty in a dry run
  const CountOutcome outcome = rdl_count_downloads(requests, unused);
  // Turns the first request not counted back into a position in the log. If transfers 1, 3 and 4
  // count and only one request was dealt with, `stop` is 3 and transfers 0 to 2 are reported.
  const size_t stop =
      outcome.counted < requests.size() ? position_of_request[outcome.counted] : transfers.size();

  // The lines a real run logs for these transfers, the statistics left out.
  Tally& t = tally();
  // Moves on only at transfers that count, which keeps it in step with `messages` and `raised`.
  size_t request = 0;
  for (size_t at = 0; at < stop; ++at) {
    const dl_found_rec& record = transfers[at].record;
    std::vector<const std::vector<HeldMessage>*> held = {&decisions[at].notes};
    if (decisions[at].counts) held.push_back(&outcome.messages[request]);
    for (const std::vector<HeldMessage>* messages : held) {
      std::string room;
      for (const HeldMessage& message : *messages) {
        uti_log_to_file(tly_logfile(), rdl_held_text(message, record, room), message.level);
      }
    }
    if (decisions[at].counts) {
      // Such a transfer passed the dispatch, yet its catalogue has no entry to raise, so it is
      // listed among those passed over.
      if (outcome.raised[request] == 0)
        t.passed_over.push_back(record.path + ": no entry in " + record.filesbbs);
      ++request;
    } else if (decisions[at].passed_over == PassedOver::kMailFile) {
      ++t.mail_files;
    } else if (decisions[at].passed_over != PassedOver::kNot) {
      t.passed_over.push_back(record.path + ": " + reason(decisions[at].passed_over));
    }
  }
  for (const HeldMessage& failure : outcome.failures)
    uti_log_to_file(tly_logfile(), failure.text, failure.level);
  return stop == transfers.size() ? 1 : 0;
}

void rdl_dry_run_report() {
  const Tally& t = tally();
  int64_t raised = 0;
  for (const RaisedCatalogue& catalogue : t.catalogues) {
    for (const auto& line : catalogue.entries) {
      const RaisedEntry& entry = line.second;
      uti_log(':', "Would raise %s from %lld to %lld in %s", entry.name.c_str(),
              static_cast<long long>(entry.before), static_cast<long long>(entry.after),
              uti_path_shown(catalogue.path).c_str());
      // Sums the steps and not the entries: 3 to 6 and 0 to 1 make 4 counts.
      raised += entry.after - entry.before;
    }
  }
  for (const std::string& passed : t.passed_over)
    uti_log(':', "Would pass over %s", passed.c_str());
  if (t.mail_files > 0) {
    uti_log(':', "Would pass over %lld mail and control file(s)",
            static_cast<long long>(t.mail_files));
  }
  uti_log('*',
          "Dry run: %lld count(s) would be added in %lld catalogue(s); %lld transfer(s) and %lld "
          "mail and control file(s) would be passed over",
          static_cast<long long>(raised), static_cast<long long>(t.catalogues.size()),
          static_cast<long long>(t.passed_over.size()), static_cast<long long>(t.mail_files));
}
