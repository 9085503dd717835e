// The top-download tables: positions 1 to TOP_TEN ordered by downloads, the
// file read first keeping the higher place on a tie.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"

// The count that a file must beat to be taken by the table: the count at
// its last position (beyond any count when the table holds no position).
int64_t tly_table_bar(const std::vector<dl_entry>& table);

// Offers one file of the area `area` to one table; taken only when it beats
// the count at the table's last position. Files are offered in the order
// they are read, so of equal counts the one read first keeps the higher
// place.
void check_for_top(std::string_view name, int32_t count, std::string_view description,
                   std::vector<dl_entry>& table, const std::string& area = std::string());

// Position k of a table; positions never filled read as an empty record.
const dl_entry& tly_table_position(const std::vector<dl_entry>& table, int64_t k);

// A catalogue description cut to the list's room: 56 - MAX_TLYLEN characters
// of the BBS's character set.
std::string tly_cut_description(const std::string& description);

// A catalogue description as the BBS's display compiler gets it: cut to its
// room, control bytes turned into blanks, every '[' doubled.
std::string tly_prepare_description(const std::string& description, int32_t& bracket_count);
