#include "toplist/top_table.h"

#include <algorithm>
#include <cstdint>

#include "common/text.h"
#include "platform/host_text.h"
#include "tokens/escape.h"
#include "toplist/list_style.h"

namespace {

// The last position a table can hold: TOP_TEN, within the table's room.
int64_t last_position(const std::vector<dl_entry>& table) {
  const int64_t room = static_cast<int64_t>(table.size()) - 1;
  return std::min<int64_t>(tly_top_ten(), room);
}

}  // namespace

const dl_entry& tly_table_position(const std::vector<dl_entry>& table, int64_t k) {
  static const dl_entry kEmpty;
  if (k < 1 || k > last_position(table)) return kEmpty;
  return table[static_cast<size_t>(k)];
}

std::string tly_cut_description(const std::string& description) {
  const int64_t room = 56 - static_cast<int64_t>(tly_max_tlylen());
  if (room < 0) return description;
  return Cut_Chars(description, static_cast<size_t>(room), tly_catalogue_charset());
}

std::string tly_prepare_description(const std::string& description, int32_t& bracket_count) {
  std::string desc = tly_cut_description(description);
  // The BBS's display compiler keeps its control sequences as control bytes;
  // an uploader's description must not carry any.
  for (char& c : desc) {
    if (static_cast<unsigned char>(c) < 32 || c == 0x7F) c = ' ';
  }
  int added = 0;
  uti_repl_brackets(desc, added);
  bracket_count = added;
  return desc;
}

int64_t tly_table_bar(const std::vector<dl_entry>& table) {
  const int64_t last = last_position(table);
  // Counts never rise down the table: a file that does not beat the last
  // position beats none.
  return last >= 1 ? table[static_cast<size_t>(last)].count : INT64_MAX;
}

void check_for_top(std::string_view name, int32_t count, std::string_view description,
                   std::vector<dl_entry>& table, const std::string& area) {
  // A tie with the last position is not taken: that file was read first.
  // Empty positions count 0, so a file counted 0 or less is never listed.
  if (count <= tly_table_bar(table)) return;
  const int64_t last = last_position(table);
  int64_t p = 1;
  while (table[static_cast<size_t>(p)].count >= count) ++p;

  auto first = table.begin() + p;
  std::move_backward(first, table.begin() + last, table.begin() + last + 1);
  dl_entry& entry = table[static_cast<size_t>(p)];
  entry.name.assign(name);
  // Where file names have case the BBS shows them as the catalogue spells
  // them; elsewhere in upper case, as the BBS's own lists do.
  if (!platform::host_names_have_case()) uti_strupr(entry.name);
  entry.count = count;
  const std::string text(description);
  entry.desc = tly_prepare_description(text, entry.bracket_count);
  entry.description = tly_cut_description(text);
  entry.area = area;
}
