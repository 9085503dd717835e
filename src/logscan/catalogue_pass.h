// The counting pass over one catalogue, done in memory: a catalogue is read
// once, each transfer of one of its files raises the counters of every entry
// of that file, and the content before the latest pass is kept for the
// backup.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/entry.h"
#include "logscan/download_record.h"
#include "platform/file_replacer.h"

// The entry names (upper case) that transfers ask for in one catalogue:
// gathered with add(), then sorted once (settle(), which a second time does
// nothing) and looked up. A sorted list rather than a hash set: a log part
// gathers tens of thousands.
class WantedNames {
 public:
  WantedNames() = default;
  WantedNames(std::initializer_list<std::string> names) : names_(names), settled_(false) {
    settle();
  }
  void add(std::string name) {
    names_.push_back(std::move(name));
    settled_ = false;
  }
  void settle();
  // The position of `name` among the names, or npos.
  size_t find(std::string_view name) const;
  const std::vector<std::string>& names() const { return names_; }

 private:
  std::vector<std::string> names_;
  bool settled_ = true;
};

// A catalogue as read, in the form it is written in: every line followed by
// its line end. Only the lines of the names that transfers ask for are indexed.
struct CatalogueImage {
  struct Line {
    size_t start = 0;
    size_t length = 0;    // without the line end
    uint32_t number = 0;  // in the catalogue, from 1
  };
  // The indexed lines of one name: positions in line_order.
  struct NamedLines {
    uint64_t key = 0;  // the name's first bytes, in the names' order (name_key)
    std::string name;  // upper case
    uint32_t first = 0, count = 0;
  };
  // The first eight bytes of a name as a number that sorts as the names do:
  // most names of a catalogue differ within them, so a lookup compares
  // numbers and only the last few names whole.
  static uint64_t name_key(std::string_view name);
  std::string text;
  // The line end of every line of `text`: CR LF, or LF for a catalogue
  // whose first line ends so where the host keeps line ends.
  std::string_view line_end = "\r\n";
  // The file as it was read, for its replacement (none in a dry run).
  platform::SourceRecord source;
  // The text is the file's own bytes: every line of it ended with its line
  // end (a catalogue as every rewrite leaves it), and no dry run's content stood
  // in for it.
  bool as_read = false;
  std::vector<Line> lines;  // the indexed lines, in catalogue order
  // The names that indexed lines have, sorted; each one's lines (positions
  // in `lines`, in catalogue order) stand together in line_order.
  std::vector<NamedLines> names;
  std::vector<uint32_t> line_order;

  std::string_view line(uint32_t at) const {
    return std::string_view(text).substr(lines[at].start, lines[at].length);
  }
  uint32_t line_number(uint32_t at) const { return lines[at].number; }
  // The lines named `name` (upper case): positions in `lines`, in order.
  std::pair<const uint32_t*, const uint32_t*> lines_named(std::string_view name) const;
};

// The entry name of a catalogue line, upper-cased: the characters before its
// first blank, or nothing for a comment or continuation line (as
// uti_split_line takes it apart).
std::string rdl_entry_name(std::string_view line);

// Reads a catalogue (a last line without line end included, a final ^Z
// left out), indexing the lines whose entry names are in `names` (upper
// case). With `keep_line_ends` its lines keep the line end of its first
// line, else they take CR LF. False (error number set) when it cannot be
// read whole.
bool rdl_read_catalogue(const std::string& path, const WantedNames& names, CatalogueImage& image,
                        bool keep_line_ends = false);
// A catalogue while the transfers of a run are counted into it: the lines
// that passes changed, over the catalogue as read.
struct CatalogueState {
  const CatalogueImage* image = nullptr;
  // Where the new text of each indexed line (by its position in
  // image->lines) that a pass changed stands in changed_text: one text for
  // all lines rather than one allocation each, a line rewritten in its own
  // room while the new text fits.
  struct Changed {
    size_t start = 0, length = 0, room = 0;
    bool changed = false;
  };
  std::vector<Changed> changed;
  std::string changed_text;
  std::string composed;  // room for the line a pass composes

  bool is_changed(uint32_t at) const { return changed[at].changed; }
  // The lines the latest pass changed, with their text before it: the
  // first latest_pass_count of latest_pass_changes (the others keep their
  // room for the next pass).
  std::vector<std::pair<uint32_t, std::string>> latest_pass_changes;
  size_t latest_pass_count = 0;
  // The counter field's form, read once per catalogue.
  CounterStyle counter_style;

  std::string_view line(uint32_t at) const;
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
// What a pass needs of its transfer, gathered beforehand: a log scan makes
// the passes catalogue by catalogue, not in the order of the transfers.
struct PassRequest {
  std::string_view download_name;  // the file name of the record's path
  const dl_found_rec* record = nullptr;
  bool ticed = false;
};
int rdl_count_pass(CatalogueState& state, const PassRequest& pass,
                   std::vector<HeldMessage>& messages);
// The text a held message of `record`'s transfer logs: its own, or the line
// of a raised entry put together in `room`.
const std::string& rdl_held_text(const HeldMessage& message, const dl_found_rec& record,
                                 std::string& room);

// The text of the catalogue after the passes (with its line ends).
std::string rdl_catalogue_text(const CatalogueState& state);
// The text of the catalogue as it was before the latest pass.
std::string rdl_backup_text(const CatalogueState& state);

// The same texts given piece by piece to a sink, which returns false to
// stop, so that a catalogue is written out without a copy of it in memory.
// False when the sink stopped.
using TextSink = std::function<bool(std::string_view)>;
bool rdl_write_catalogue(const CatalogueState& state, const TextSink& write);
bool rdl_write_backup(const CatalogueState& state, const TextSink& write);
// Whether the backup's text is the catalogue's file as it was read (its
// image as_read, and no pass but the latest changed a line): the backup may
// then be a hard link of that file.
bool rdl_backup_is_as_read(const CatalogueState& state);
