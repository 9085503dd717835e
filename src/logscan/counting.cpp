#include "logscan/counting.h"

#include <memory>
#include <unordered_map>
#include <utility>

#include "catalogue/entry.h"
#include "common/dry_run.h"
#include "common/log.h"
#include "common/replace_batch.h"
#include "common/text.h"
#include "config/config.h"
#include "logscan/catalogue_pass.h"
#include "logscan/download_stats.h"
#include "logscan/dry_run.h"
#include "platform/errors.h"
#include "platform/file_replacer.h"
#include "platform/files.h"
#include "platform/host_text.h"
#include "platform/paths.h"

namespace {

// Gives the memory `value` holds back: an assignment of an empty value
// would keep a string's room.
template <typename Value>
void let_go(Value& value) {
  Value empty;
  std::swap(value, empty);
}

// A catalogue named by a transfer, read once per log.
struct Catalogue {
  std::string path;   // as the first transfer into it names it
  std::string host;   // its file on the host (empty when it cannot be told)
  bool read = false;  // whether reading it was tried
  bool readable = false;
  CatalogueImage image;
};

// The catalogues of one log. Different spellings of one file (the BBS's
// paths ignore case) are one catalogue.
class CatalogueSet {
 public:
  // The names that transfers into the catalogue whose host file is `host`
  // ask for: its lines of those names are indexed when it is read.
  WantedNames& wanted(const std::string& host) { return names_by_host_[host]; }

  // The catalogue at `path` (its position), not read yet when first found.
  size_t find(const std::string& path) {
    auto named = by_path_.find(path);
    if (named == by_path_.end()) {
      const std::string& host = host_of(path);
      auto same_file = by_host_.find(host);
      if (same_file == by_host_.end()) {
        auto catalogue = std::make_unique<Catalogue>();
        catalogue->path = path;
        catalogue->host = host;
        same_file = by_host_.emplace(host, catalogues_.size()).first;
        catalogues_.push_back(std::move(catalogue));
      }
      named = by_path_.emplace(path, same_file->second).first;
    }
    return named->second;
  }
  size_t size() const { return catalogues_.size(); }

  // The catalogue, read when first asked for; nullptr (reported into
  // `failures`) when it cannot be read.
  Catalogue* load(size_t index, std::vector<HeldMessage>& failures) {
    Catalogue& catalogue = *catalogues_[index];
    if (!catalogue.read) {
      catalogue.read = true;
      // A catalogue whose identity is not known could be another spelling
      // of one counted here already: it is not counted.
      if (!catalogue.host.empty()) {
        WantedNames& names = names_by_host_[catalogue.host];
        names.settle();
        catalogue.readable = rdl_read_catalogue(catalogue.path, names, catalogue.image,
                                                platform::host_keeps_line_ends());
      }
      if (!catalogue.readable) {
        failures.push_back({'-', platform::_strerror(catalogue.path)});
        failures.push_back(
            {'-', uti_sprintf("Error accessing File %s", uti_path_shown(catalogue.path).c_str())});
      }
    }
    return catalogue.readable ? &catalogue : nullptr;
  }
  Catalogue& at(size_t index) { return *catalogues_[index]; }
  // Lets go of the catalogue's text once its files are made: the next
  // catalogue then reuses the memory instead of touching fresh pages. An
  // attempt made again reads it again.
  void release(size_t index) {
    Catalogue& catalogue = *catalogues_[index];
    catalogue.read = false;
    catalogue.readable = false;
    let_go(catalogue.image);
  }

  // The catalogue's file on the host (empty when it cannot be told), looked
  // up once per path.
  const std::string& host_of(const std::string& path) {
    auto it = host_paths_.find(path);
    if (it == host_paths_.end()) {
      std::string identity;
      if (!platform::file_identity_checked(path, &identity)) identity.clear();
      it = host_paths_.emplace(path, identity).first;
    }
    return it->second;
  }

 private:
  std::vector<std::unique_ptr<Catalogue>> catalogues_;
  std::unordered_map<std::string, size_t> by_path_, by_host_;
  std::unordered_map<std::string, std::string> host_paths_;
  std::unordered_map<std::string, WantedNames> names_by_host_;
};

// A catalogue that transfers of this attempt go into.
struct Touched {
  size_t catalogue = 0;
  size_t first = 0;  // the first and the latest request into it
  size_t latest = 0;
  CatalogueState state;
  std::string backup_path;
  std::string backup_host;    // the backup's file on the host
  bool writes_backup = true;  // false when a later catalogue shares its backup's name
};

// The passes of the first `limit` requests, and their catalogues' files.
struct Attempt {
  size_t limit = 0;
  std::vector<Touched> touched;  // in the order of their first request
  std::vector<std::vector<HeldMessage>> messages;
  std::vector<int> raised;
  bool redo = false;  // the limit moved: the attempt is to be made again
};

template <typename Writer>
TextSink writing_to(Writer& writer) {
  return [&writer](std::string_view piece) { return writer.write(piece); };
}

class Counter {
 public:
  Counter(const std::vector<CountRequest>& requests, ReplaceBatch& batch)
      : requests_(requests), batch_(batch) {
    passes_.reserve(requests_.size());
    catalogue_of_.reserve(requests_.size());
    // The names wanted in each catalogue, by its position.
    std::vector<WantedNames*> wanted;
    for (const CountRequest& request : requests_) {
      const dl_found_rec& record = *request.record;
      const size_t index = catalogues_.find(record.filesbbs);
      catalogue_of_.push_back(index);
      passes_.push_back(
          {std::string_view(record.path).substr(platform::file_name_start(record.path)), &record,
           request.ticed});
      if (index >= wanted.size()) wanted.resize(index + 1, nullptr);
      if (wanted[index] == nullptr) wanted[index] = &catalogues_.wanted(catalogues_.at(index).host);
      wanted[index]->add(std::string(passes_.back().download_name));
    }
  }

  CountOutcome run() {
    size_t limit = requests_.size();
    Attempt attempt;
    // Each failure moves the limit before the catalogue that failed, and the
    // attempt is made again, so every catalogue holds exactly the transfers
    // before the limit.
    do {
      attempt = count_all(limit);
      limit = attempt.limit;
    } while (attempt.redo);
    CountOutcome outcome;
    outcome.counted = attempt.limit;
    outcome.messages = std::move(attempt.messages);
    outcome.raised = std::move(attempt.raised);
    outcome.failures = std::move(failures_);
    return outcome;
  }

 private:
  // The passes of the requests before `limit` and, in a real run, the files
  // of their catalogues, catalogue by catalogue in the order of their first
  // requests: each catalogue's passes in the requests' order, with its
  // lines and index at hand, then its new content and backup written into
  // the batch. A catalogue that cannot be read, or whose files
  // cannot be made, moves the limit before its first request; this
  // attempt's files leave the batch again and the attempt is made again
  // (`redo`).
  Attempt count_all(size_t limit) {
    Attempt attempt;
    attempt.limit = limit;
    attempt.messages.resize(limit);
    attempt.raised.resize(limit);
    // Each catalogue's position in touched (npos: none yet).
    std::vector<size_t> touched_at(catalogues_.size(), std::string::npos);
    std::vector<std::vector<size_t>> requests_into;  // by position in touched
    for (size_t r = 0; r < limit; ++r) {
      const size_t index = catalogue_of_[r];
      if (touched_at[index] == std::string::npos) {
        touched_at[index] = attempt.touched.size();
        attempt.touched.emplace_back();
        attempt.touched.back().catalogue = index;
        attempt.touched.back().first = r;
        requests_into.emplace_back();
      }
      const size_t t = touched_at[index];
      attempt.touched[t].latest = r;
      requests_into[t].push_back(r);
    }
    name_files(attempt);
    FileMaking files(*this, attempt);
    for (size_t t = 0; t < attempt.touched.size(); ++t) {
      Touched& touched = attempt.touched[t];
      Catalogue* catalogue = catalogues_.load(touched.catalogue, failures_);
      if (catalogue == nullptr) {
        files.abandon();
        attempt.limit = touched.first;
        attempt.redo = true;
        return attempt;
      }
      rdl_start_catalogue(touched.state, catalogue->image);
      const std::vector<size_t>& into = requests_into[t];
      for (size_t k = 0; k < into.size(); ++k) {
        // The requests of a catalogue lie apart in memory: what the next
        // passes read is asked for ahead.
        if (k + 8 < into.size()) __builtin_prefetch(&passes_[into[k + 8]]);
        if (k + 4 < into.size()) {
          __builtin_prefetch(passes_[into[k + 4]].download_name.data());
          __builtin_prefetch(&attempt.messages[into[k + 4]]);
        }
        const size_t r = into[k];
        std::vector<HeldMessage>& messages = attempt.messages[r];
        messages.reserve(1);  // the statistics line with the log line
        attempt.raised[r] = rdl_count_pass(touched.state, passes_[r], messages);
      }
      if (flg_dry_run) continue;
      if (!files.make(t)) {
        attempt.limit = files.limit();
        attempt.redo = true;
        return attempt;
      }
      let_go(touched.state);
      catalogues_.release(touched.catalogue);
    }
    if (flg_dry_run) keep_in_memory(attempt);
    return attempt;
  }

  // The names of each touched catalogue's new file and backup. Catalogues
  // that share a backup's name (AREA7.BBS and AREA7.LST): the backup holds
  // the state before the latest pass over any of them.
  void name_files(Attempt& attempt) {
    std::unordered_map<std::string, size_t> latest_by_backup;
    for (size_t t = 0; t < attempt.touched.size(); ++t) {
      Touched& touched = attempt.touched[t];
      const std::string& path = catalogues_.at(touched.catalogue).path;
      touched.backup_path = tly_catalogue_sibling(path, tly_filessav());
      touched.backup_host = platform::file_identity(touched.backup_path);
      auto it = latest_by_backup.emplace(touched.backup_host, t).first;
      if (attempt.touched[it->second].latest < touched.latest) it->second = t;
    }
    for (size_t t = 0; t < attempt.touched.size(); ++t) {
      Touched& touched = attempt.touched[t];
      touched.writes_backup = latest_by_backup[touched.backup_host] == t;
    }
  }

  void report(const std::string& failed_path, const std::string& catalogue) {
    failures_.push_back({'-', platform::_strerror(failed_path)});
    failures_.push_back(
        {'-', uti_sprintf("Error accessing File %s", uti_path_shown(catalogue).c_str())});
  }

  // Makes the new file of each touched catalogue and its backup and its
  // replacement ready in the batch, one catalogue after another; nothing is
  // replaced yet. A failure takes this attempt's files out of the batch
  // again.
  class FileMaking {
   public:
    FileMaking(Counter& counter, Attempt& attempt) : counter_(counter), attempt_(attempt) {}

    // The files of touched[t], its passes made.
    bool make(size_t t) {
      Touched& touched = attempt_.touched[t];
      ReplaceBatch& batch = counter_.batch_;
      const std::string& path = counter_.catalogues_.at(touched.catalogue).path;
      platform::FileReplacer* replacement = batch.begin(path);
      if (replacement == nullptr) return fail(t, path);
      added_.push_back(replacement);
      replacement->set_source(touched.state.image->source);
      if (touched.writes_backup) {
        platform::FileReplacer* backup = batch.begin(touched.backup_path, path);
        if (backup == nullptr) return fail(t, touched.backup_path);
        added_.push_back(backup);
        // A backup that is the catalogue as read (one pass into it, the
        // common case of a nightly run) becomes a hard link of it.
        const bool copied = rdl_backup_is_as_read(touched.state) &&
                            backup->become_copy_of(path, touched.state.image->text);
        if (!copied &&
            !(rdl_write_backup(touched.state, writing_to(*backup)) && backup->write_held()))
          return fail(t, touched.backup_path);
      }
      if (!(rdl_write_catalogue(touched.state, writing_to(*replacement)) &&
            replacement->write_held()))
        return fail(t, path);
      return true;
    }

    // Takes the files made so far out of the batch, for a failure found
    // elsewhere.
    void abandon() {
      for (platform::FileReplacer* file : added_) counter_.batch_.drop(file);
    }

    // After a failure: the requests before it.
    size_t limit() const { return limit_; }

   private:
    bool fail(size_t t, const std::string& failed_path) {
      counter_.report(failed_path, counter_.catalogues_.at(attempt_.touched[t].catalogue).path);
      abandon();
      limit_ = attempt_.touched[t].first;
      return false;
    }

    Counter& counter_;
    Attempt& attempt_;
    std::vector<platform::FileReplacer*> added_;
    size_t limit_ = 0;
  };

  // What a dry run keeps instead of the files: what each catalogue would
  // hold, for the later steps of the run, and the entries raised in it.
  void keep_in_memory(const Attempt& attempt) {
    for (const Touched& touched : attempt.touched) {
      const Catalogue& catalogue = catalogues_.at(touched.catalogue);
      std::vector<RaisedEntry> entries;
      for (uint32_t at = 0; at < touched.state.changed.size(); ++at) {
        if (!touched.state.is_changed(at)) continue;
        const std::string_view before = catalogue.image.line(at);
        RaisedEntry entry;
        entry.name = rdl_entry_name(before);
        entry.line = catalogue.image.line_number(at);
        entry.before = counter_of(before);
        entry.after = counter_of(touched.state.line(at));
        entries.push_back(std::move(entry));
      }
      rdl_dry_run_note(catalogue.path, entries);
      uti_dry_run_keep(catalogue.path, rdl_catalogue_text(touched.state));
    }
  }

  static int64_t counter_of(std::string_view line) {
    std::string name, option, counter, rest;
    uti_split_line(std::string(line), name, option, counter, rest);
    return uti_atoi(counter);
  }

  const std::vector<CountRequest>& requests_;
  ReplaceBatch& batch_;
  CatalogueSet catalogues_;
  std::vector<PassRequest> passes_;   // what each request's pass needs
  std::vector<size_t> catalogue_of_;  // each request's catalogue in catalogues_
  std::vector<HeldMessage> failures_;
};

}  // namespace

CountOutcome rdl_count_downloads(const std::vector<CountRequest>& requests, ReplaceBatch& batch) {
  return Counter(requests, batch).run();
}

void rdl_log_held(const std::vector<HeldMessage>& messages, const dl_found_rec& record,
                  StatisticsFile& statistics) {
  static std::string room;  // the line of a raised entry
  for (const HeldMessage& message : messages) {
    if (message.statistics) statistics.append(record);
    uti_log_to_file(tly_logfile(), rdl_held_text(message, record, room), message.level);
  }
}

int rdl_process_filesbbs(const dl_found_rec& record, int ticed) {
  if (!uti_roll_forward(uti_journal_path(record.filesbbs))) return 0;
  ReplaceBatch batch;
  CountOutcome outcome = rdl_count_downloads({CountRequest{&record, ticed != 0}}, batch);
  std::string failed;
  if (!batch.commit(uti_journal_path(record.filesbbs), &failed)) {
    outcome.failures.push_back({'-', platform::_strerror(failed)});
    outcome.failures.push_back(
        {'-', uti_sprintf("Error accessing File %s", uti_path_shown(record.filesbbs).c_str())});
    outcome.counted = 0;
  }
  StatisticsFile statistics(tly_dl_log());
  if (outcome.counted == 1) rdl_log_held(outcome.messages[0], record, statistics);
  statistics.close();
  rdl_log_held(outcome.failures, record, statistics);
  return outcome.counted == 1 ? 1 : 0;
}
