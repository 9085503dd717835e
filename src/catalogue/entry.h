// The catalogue line format: a file entry is a name, an optional switch word,
// a counter field between two delimiters and a description; lines that begin
// with a blank or '-' are comments or continuations.
#pragma once

#include <string>
#include <string_view>

// 1 for an entry line (not empty, first character neither blank nor '-').
int uti_is_file(std::string_view line);

// The four parts of a line, as views into it: the option and the counter
// text without the blank that uti_split_line gives them.
struct EntryParts {
  std::string_view name, option, counter, rest;
  bool has_counter = false;  // a counter field, even one with nothing in it
};
EntryParts uti_entry_parts(std::string_view line);
// The same with the counter delimiters (LEFT_TLY, RGHT_TLY) given: read once
// for the many lines of a catalogue.
EntryParts uti_entry_parts(std::string_view line, char left, char right);

// Splits a line into its four parts (all emptied first). The option and the
// counter text get one trailing blank. Parts of any length are kept whole.
void uti_split_line(const std::string& line, std::string& name, std::string& option,
                    std::string& counter, std::string& rest);

// Replaces the counter text by the formatted counter field (left delimiter,
// at least MAX_TLYLEN digits, right delimiter, blank), raised by one when
// `raise` is non-zero. A count that needs more digits is written whole; a
// MAX_TLYLEN beyond 10, the digits of the largest count, acts as 10.
void uti_update_counter(std::string& counter, int raise);

// How counter fields are written (MAX_TLYLEN, ZERO_PADDING, the delimiters),
// read from the settings once for the many fields of a catalogue.
struct CounterStyle {
  int width = 0;
  bool zero_padded = false;
  char left = '[';
  char right = ']';
};
CounterStyle uti_counter_style();
// uti_update_counter() in the given style.
void uti_update_counter(std::string& counter, int raise, const CounterStyle& style);

// The entry line "%-12s %s%s%s", or the rest alone when the name is empty.
std::string uti_compose_entry(const std::string& name, const std::string& option,
                              const std::string& counter, const std::string& rest);
// The same into `line`, whose room is used again.
void uti_compose_entry_into(std::string& line, std::string_view name, std::string_view option,
                            std::string_view counter, std::string_view rest);

// A file beside a catalogue: its drive, directory and name without extension,
// followed directly by `suffix` (FILES.BBS + "FILES.NEW" gives FILESFILES.NEW).
// Where file names have case, the name is the catalogue's as spelt on disk
// and the suffix takes its case when it has one (files.bbs: filesfiles.new).
std::string tly_catalogue_sibling(const std::string& catalogue, const std::string& suffix);
