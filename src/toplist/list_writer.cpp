#include "toplist/list_writer.h"

#include <algorithm>

#include "common/dry_run.h"
#include "common/log.h"
#include "common/text.h"
#include "platform/errors.h"
#include "platform/file_replacer.h"
#include "tokens/tokens.h"
#include "toplist/top_table.h"
#include "toplist/toplist.h"

namespace {

enum class EndAction { kBreak, kFill, kIgnore };

// Only the first three letters count (BREAK acts as BRE). An unknown action
// could never end the list, so it ends it like the default.
EndAction end_action() {
  const std::string word = tly_end_action().substr(0, 3);
  if (word == "BRE") return EndAction::kBreak;
  if (word == "FIL") return EndAction::kFill;
  if (word == "IGN") return EndAction::kIgnore;
  uti_log('-', "Unknown END_ACTION %s, the list ends as with BRE", tly_end_action().c_str());
  return EndAction::kBreak;
}

// Fixed-width fields of the debug line, held to a sane size.
int debug_width(int64_t width) {
  return static_cast<int>(std::clamp<int64_t>(width, -1023, 1023));
}

void set_position_tokens(const std::vector<dl_entry>& table, int64_t k) {
  const dl_entry& entry = tly_table_position(table, k);
  Add_Replace_Value("TOPNUM", uti_itoa(k));
  Add_Replace_Value("TOPTLY", uti_itoa(entry.count));
  Add_Replace_Value("TOPSHARE", uti_itoa(tly_share_of_first(table, k)));
  Add_Replace_Data("TOPNAME", entry.name);
  Add_Replace_Data("TOPDESC", entry.description);
  Add_Replace_Data("TOPAREA", entry.area);
}

// Positions that reach MIN_TLY_COUNT, searched down to position 3 at least.
int64_t listed_entries(const std::vector<dl_entry>& table) {
  int64_t n = tly_top_ten();
  while (tly_table_position(table, n).count < tly_top_ten_min() && n > 3) --n;
  return n;
}

// What a dry run tells instead of writing the list.
void report_dry_run(const std::string& path, const std::vector<dl_entry>& table, int64_t pages) {
  const int64_t places = std::min<int64_t>(listed_entries(table), tly_top_ten());
  uti_log(':', "Would write %s: %lld place(s) on %lld page(s)", uti_path_shown(path).c_str(),
          static_cast<long long>(std::max<int64_t>(places, 0)), static_cast<long long>(pages));
  for (int64_t k = 1; k <= std::min<int64_t>(places, 5); ++k) {
    const dl_entry& entry = tly_table_position(table, k);
    uti_log(':', "Would list %lld. %s (%d)", static_cast<long long>(k), entry.name.c_str(),
            entry.count);
  }
}

}  // namespace

int64_t tly_share_of_first(const std::vector<dl_entry>& table, int64_t k) {
  const int64_t first = tly_table_position(table, 1).count;
  const int64_t count = tly_table_position(table, k).count;
  if (first <= 0 || count <= 0) return 0;
  return (count * 100 + first / 2) / first;  // rounded to the nearest percent
}

int64_t tly_page_count(int64_t entries, int64_t first_cap, int64_t last_cap, int64_t mid_cap,
                       bool* no_room) {
  *no_room = false;
  // A page always shows at least one position, whatever room it leaves.
  auto room = [no_room](int64_t cap) {
    if (cap > 0) return cap;
    *no_room = true;
    return int64_t{1};
  };
  int64_t pages = 0;
  int64_t n = entries;
  if (n >= std::max<int64_t>(first_cap, 1)) {
    ++pages;
    n -= room(first_cap);
  }
  if (n >= std::max<int64_t>(last_cap, 1)) {
    ++pages;
    n -= room(last_cap);
  }
  if (n > 0) {
    const int64_t per_page = room(mid_cap);
    pages += (n + per_page - 1) / per_page;
  }
  return pages;
}

void write_lines(platform::FileReplacer& stream, const StrList<std::string>& templates,
                 int64_t& line_count, const List_Style& style) {
  for (const std::string& line : templates.elems) {
    std::string text = line;
    Match_Tokens(text, style);
    stream.write_line(text);
    ++line_count;
  }
}

int write_bestdownload(const std::string& path, int32_t areas, int32_t files,
                       const std::vector<dl_entry>& table, const List_Options& options) {
  // The list replaces the old one only when it is written whole: a full disk
  // must not leave the BBS a list cut off in the middle.
  platform::FileReplacer out;  // in a dry run never begun: every write goes nowhere
  if (!compose_bestdownload(out, path, areas, files, table, options)) return 0;
  if (flg_dry_run) return 1;
  if (!out.commit()) {
    uti_perror(platform::_strerror(path));
    return 0;
  }
  return 1;
}

int compose_bestdownload(platform::FileReplacer& out, const std::string& path, int32_t areas,
                         int32_t files, const std::vector<dl_entry>& table,
                         const List_Options& options) {
  if (!flg_dry_run && !out.begun() && !out.begin(path)) {
    uti_perror(platform::_strerror(path));
    return 0;
  }
  if (tly_debug()) uti_log(':', "Writing top-ten to file %s", uti_path_shown(path).c_str());
  if (options.style.form == List_Form::Json) {
    out.write(tly_json_list(areas, files, table, options));
    return 1;
  }
  const List_Style& style = options.style;

  const int64_t top = tly_top_ten();
  const int64_t min_count = tly_top_ten_min();
  Add_Replace_Value("NUMAREAS", uti_itoa(areas));
  Add_Replace_Value("NUMFILES", uti_itoa(files));
  Add_Replace_Value("NUMDOWNLOADS",
                    uti_itoa(options.downloads < 0 ? GI_Downloads : options.downloads));
  Add_Replace_Value("NUMDAYS", uti_itoa(options.days));
  Add_Replace_Value("TLYVER", tly_version());
  Add_Replace_Value("NUMTOPTEN", uti_itoa(top));

  int64_t lines = tly_bbs_lines();
  if (lines > kMaxPageLines) {
    // A page is a screen of the BBS: filling a page of billions of lines
    // would write a list of gigabytes.
    uti_log('-', "BBS_LINES %lld is held at %lld", static_cast<long long>(lines),
            static_cast<long long>(kMaxPageLines));
    lines = kMaxPageLines;
  }
  const int64_t body_end = lines - tly_footer_lines();  // where a page's footer begins
  const int64_t first_cap = lines - tly_first_header_lines() - tly_footer_lines();
  const int64_t last_cap = lines - tly_header_lines() - tly_last_footer_lines();
  const int64_t mid_cap = lines - tly_header_lines() - tly_footer_lines();

  bool no_room = false;
  const int64_t pages =
      tly_page_count(listed_entries(table), first_cap, last_cap, mid_cap, &no_room);
  if (no_room) {
    uti_log('-',
            "BBS_LINES %lld leaves no room for LIST_BODY beside the headers and footers, "
            "one position per page",
            static_cast<long long>(lines));
  }
  Add_Replace_Value("ANZPAGE", uti_itoa(pages));

  const EndAction action = end_action();
  // FIL and IGN fill the last page up to its last footer; when a page's own
  // footer begins earlier, the filling stops there.
  int64_t fill_end = lines - tly_last_footer_lines();
  if (action != EndAction::kBreak && fill_end > body_end) {
    uti_log(':',
            "LAST_FOOTER_LINES %d is below FOOTER_LINES %d, the last page is filled up to "
            "LIST_FOOTER",
            tly_last_footer_lines(), tly_footer_lines());
    fill_end = body_end;
  }

  int64_t line_count = 0;
  int64_t page = 0;
  bool page_open = false;  // a page has been begun and not yet footed
  bool stop = false;
  bool fill_mode = false;
  for (int64_t k = 1; !stop; ++k) {
    if (!page_open) {
      ++page;
      Add_Replace_Value("PAGENUM", uti_itoa(page));
      line_count = 0;
      page_open = true;
      write_lines(out, page == 1 ? firstheadlist : headlist, line_count, style);
    }

    set_position_tokens(table, k);
    const bool body = !fill_mode && k <= top;
    write_lines(out, body ? bodylist : filllist, line_count, style);

    if (tly_debug()) {
      const dl_entry& entry = tly_table_position(table, k);
      const int64_t max_tlylen = tly_max_tlylen();
      uti_log(':', "(%02lld) %-12s [%0*d] %-*s", static_cast<long long>(k), entry.name.c_str(),
              debug_width(max_tlylen), entry.count,
              debug_width(entry.bracket_count + 56 - max_tlylen), entry.desc.c_str());
    }

    if (k > top || tly_table_position(table, k + 1).count < min_count) {
      if (action == EndAction::kBreak) stop = true;
      if (action == EndAction::kFill) fill_mode = true;
      if (action != EndAction::kBreak && line_count >= fill_end) stop = true;
      // Without fill lines the filling would never reach the page's end.
      const bool next_is_fill = fill_mode || k + 1 > top;
      if (!stop && next_is_fill && filllist.empty()) {
        uti_log(':', "END_ACTION %s without FILL_LINE, the list ends with its last position",
                tly_end_action().c_str());
        stop = true;
      }
    }

    if (line_count >= body_end) {
      write_lines(out, (page == pages || stop) ? lastfootlist : footlist, line_count, style);
      page_open = false;
    }
  }
  // The page where the list stopped gets its last footer, once.
  if (page_open) write_lines(out, lastfootlist, line_count, style);

  if (flg_dry_run) report_dry_run(path, table, pages);
  return 1;
}
