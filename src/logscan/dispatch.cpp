#include "logscan/dispatch.h"

#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "areas/area_list.h"
#include "common/log.h"
#include "config/config.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include <unordered_map>

const char* const GA_extention[] = {".TIC", ".PKT", ".RSP", ".REQ", ".CUT", ".HUT", ".MO",
                                    ".TU",  ".WE",  ".TH",  ".FR",  ".SA",  ".SU"};
const int GN_num_ext = 13;
const char* const GS_tic_extent = ".TIC";

int rdl_is_ignored_extension(const std::string& ext) {
  // Every listed extension begins with a dot; most files' do not match.
  if (ext.size() < 2 || ext[0] != '.') return 0;
  for (int i = 0; i < GN_num_ext; ++i) {
    const char* listed = GA_extention[i];
    if (ext[1] != listed[1]) continue;
    const size_t length = std::strlen(listed);
    if (ext.size() >= length && std::memcmp(ext.data(), listed, length) == 0) return 1;
  }
  return 0;
}

namespace {

bool names_tic(const LogTransfer& transfer) {
  return transfer.record.path.find(GS_tic_extent) != std::string::npos;
}

// A TIC file goes before its file (TIC_BEFORE_FILE) or after it; every
// transfer of the log takes part in the test, ignored ones too.
bool accompanied_by_tic(const std::vector<LogTransfer>& transfers, size_t at) {
  if (tly_tic_pre() != 0) return at > 0 && names_tic(transfers[at - 1]);
  return at + 1 < transfers.size() && names_tic(transfers[at + 1]);
}

// Whether a catalogue exists, asked once per catalogue path and log: the
// dispatch itself creates and removes nothing. One that cannot be examined
// for another reason than its absence counts as there: reading it fails
// then and stops the counting, instead of its transfers being passed over.
bool catalogue_exists(std::unordered_map<std::string, bool>& known, const std::string& filesbbs) {
  auto it = known.find(filesbbs);
  if (it == known.end()) {
    const bool exists = platform::file_exists(filesbbs) ||
                        (platform::last_error() != ENOENT && platform::last_error() != ENOTDIR);
    it = known.emplace(filesbbs, exists).first;
  }
  return it->second;
}

// The answer of an area lookup, with what it logged.
struct FoundArea {
  std::string filesbbs, area, areapath;
  std::vector<LoggedMessage> messages;
  size_t cursor = 0;         // where the lookup left the area list's cursor
  int catalogue_there = -1;  // catalogue_exists() of filesbbs, once asked
};

}  // namespace

std::vector<DispatchedTransfer> rdl_dispatch_transfers(std::vector<LogTransfer>& transfers) {
  std::vector<DispatchedTransfer> decisions(transfers.size());
  std::unordered_map<std::string, bool> known_catalogues;
  std::unordered_map<std::string, FoundArea> found_by_folder;
  // The pieces of each path, in room kept from transfer to transfer.
  std::string file_name, ext, folder;
  for (size_t at = 0; at < transfers.size(); ++at) {
    dl_found_rec& record = transfers[at].record;
    DispatchedTransfer& decision = decisions[at];
    decision.ticed = accompanied_by_tic(transfers, at);
    file_name.assign(record.path, platform::file_name_start(record.path), std::string::npos);
    const size_t dot = file_name.rfind('.');
    if (dot == std::string::npos) {
      ext.clear();
    } else {
      ext.assign(file_name, dot, std::string::npos);
    }

    if (rdl_is_ignored_extension(ext)) {
      decision.passed_over = PassedOver::kMailFile;
      // The parts of the path put together again are the path.
      if (tly_debug())
        decision.notes.push_back({':', uti_sprintf("File %s ignored", record.path.c_str())});
      continue;
    }
    if (decision.ticed && tly_ignore_ticdown() != 0) {
      decision.passed_over = PassedOver::kTic;
      decision.notes.push_back({':', uti_sprintf("TIC %s ignored", file_name.c_str())});
      continue;
    }
    // An area found by its folder is the answer for every file of that
    // folder in this dispatch: the log names the same few folders over and
    // over. One found by the file index (by the file's name) or none found
    // is not kept.
    folder.assign(record.path, 0, record.path.size() - file_name.size());
    int found = 1;
    FoundArea* lookup = nullptr;
    FoundArea not_kept;
    bool by_folder = false;
    auto known_area = found_by_folder.find(folder);
    if (known_area != found_by_folder.end()) {
      lookup = &known_area->second;
    } else {
      FoundArea result;
      {
        // What the lookup logs belongs at this transfer's place in the log.
        LogCapture lookup_messages;
        found = tly_get_filesbbs(record.path, result.filesbbs, result.area, result.areapath,
                                 &by_folder);
        result.messages = std::move(lookup_messages.messages);
      }
      result.cursor = area_list.akt;
      if (found == 1 && by_folder) {
        lookup = &found_by_folder.emplace(folder, std::move(result)).first->second;
      } else {
        not_kept = std::move(result);
        lookup = &not_kept;
      }
    }
    area_list.akt = lookup->cursor;
    for (const LoggedMessage& m : lookup->messages) decision.notes.push_back({m.level, m.text});
    const std::string& filesbbs = lookup->filesbbs;
    const std::string& areapath = lookup->areapath;
    if (found < 0) {
      decision.failed = true;
      decision.notes.push_back(
          {'-',
           uti_sprintf("Area of %s not known, the counting stops before it", file_name.c_str())});
      continue;
    }
    if (!found) {
      decision.passed_over = PassedOver::kNoArea;
      decision.notes.push_back(
          {':', uti_sprintf("No valid filearea found for %s ", file_name.c_str())});
      continue;
    }
    // A folder's kept answer keeps its catalogue's too.
    if (lookup->catalogue_there < 0)
      lookup->catalogue_there = catalogue_exists(known_catalogues, filesbbs);
    if (lookup->catalogue_there == 0) {
      decision.passed_over = PassedOver::kNoCatalogue;
      decision.notes.push_back({':', uti_sprintf("Path %s not valid", areapath.c_str())});
      continue;
    }
    record.filesbbs = filesbbs;
    record.area = lookup->area;
    record.path.assign(areapath);
    record.path += file_name;
    decision.counts = true;
  }
  return decisions;
}
