// The counting pass over one catalogue, done in memory: a catalogue is read
// once, each transfer of one of its files raises the counters of every entry
// of that file, and the content before the latest pass is kept for the
// backup.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "logscan/download_record.h"

// A catalogue as read: its lines (without line ends) and, for every name
// that lines begin with, upper-cased, the numbers of those lines.
struct CatalogueImage {
  std::vector<std::string> lines;
  std::unordered_map<std::string, std::vector<uint32_t>> lines_by_name;
};

// Reads a catalogue (a last line without line end included, a final ^Z
// left out). False (error number set) when it cannot be read.
bool rdl_read_catalogue(const std::string& path, CatalogueImage& image);

// A catalogue while the transfers of a run are counted into it.
struct CatalogueState {
  const CatalogueImage* image = nullptr;
  std::vector<std::string> lines;  // the content after the passes so far
  // The lines the latest pass changed, with their text before it.
  std::vector<std::pair<uint32_t, std::string>> latest_pass_changes;
};

void rdl_start_catalogue(CatalogueState& state, const CatalogueImage& image);

// One counting pass of the transfer `record` (its path is the area's
// download path with the file name, its filesbbs the catalogue's path):
// every entry of the file gets its counter raised, a statistics line and a
// log line ("TICed    %s%s <%s>" when `ticed`, else "Download %s%s <%s>");
// "File %s not found" when no entry matched. The messages, with the debug
// lines of the pass when DEBUG is on, are appended to `messages`. Returns
// the number of entries raised.
int rdl_count_pass(CatalogueState& state, const dl_found_rec& record, bool ticed,
                   std::vector<HeldMessage>& messages);

// The text of the catalogue after the passes (CR LF line ends).
std::string rdl_catalogue_text(const CatalogueState& state);
// The text of the catalogue as it was before the latest pass.
std::string rdl_backup_text(const CatalogueState& state);
