// The top-download list file: pages of template lines, each passed through
// the token engine, with the totals, the page numbers and one table position
// per body line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/strlist.h"
#include "config/config.h"
#include "tokens/escape.h"

namespace platform {
class FileReplacer;
}

// How one list is written: its form, the period its counts cover (0: the
// counters of the catalogues) and the downloads it shows as NUMDOWNLOADS
// (below 0: GI_Downloads).
struct List_Options {
  List_Style style;
  int32_t days = 0;
  int64_t downloads = -1;
};

// Writes one list from `table` to `path`, from the templates or, in the JSON
// form, as a JSON document; 1, or 0 when the file could not be opened or
// written (reported).
int write_bestdownload(const std::string& path, int32_t areas, int32_t files,
                       const std::vector<dl_entry>& table,
                       const List_Options& options = List_Options{});
// The same written into `out`, begun on `path` here unless the caller began
// it, for the caller to commit (a dry run begins nothing and reports what it
// would write); 1, or 0 when the file could not be begun (reported).
int compose_bestdownload(platform::FileReplacer& out, const std::string& path, int32_t areas,
                         int32_t files, const std::vector<dl_entry>& table,
                         const List_Options& options);

// The JSON form of a list: the run's figures and one object per place.
std::string tly_json_list(int32_t areas, int32_t files, const std::vector<dl_entry>& table,
                          const List_Options& options);

// A position's count as a share of the first place's, in percent (0 to 100).
int64_t tly_share_of_first(const std::vector<dl_entry>& table, int64_t k);

// The most lines a page can have; a larger BBS_LINES acts as this.
constexpr int64_t kMaxPageLines = 9999;

// Writes every line of a template list through the token engine, raising
// `line_count` once per line.
void write_lines(platform::FileReplacer& stream, const StrList<std::string>& templates,
                 int64_t& line_count, const List_Style& style = List_Style{});

// The number of pages for `entries` positions, one line each: the first page
// holds `first_cap`, the last `last_cap`, every other `mid_cap`. A page
// always shows at least one position: a page whose capacity leaves no room
// holds one, and `*no_room` is set.
int64_t tly_page_count(int64_t entries, int64_t first_cap, int64_t last_cap, int64_t mid_cap,
                       bool* no_room);
