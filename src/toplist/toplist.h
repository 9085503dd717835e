// The top-download list (-b).
#pragma once

#include <cstdint>

#include "areas/area_list.h"

// The sum of the counters of every file entry read, excluded areas included.
// Wider than a counter, so that no sum of counters can overflow it.
extern int64_t GI_Downloads;

// Reads every catalogue and writes the list(s); 1, or 0 when a list file could
// not be written. When a catalogue that is there cannot be read whole, no
// list is written (the old ones stay) and the result is 0.
int tly_generate_bestdown();

// Walks the area list, offering every file entry to the tables; raises `files`
// for each entry read and returns the number of areas. A catalogue that
// several areas name is read once, under the first of them; every area
// counts. `complete` (when
// given) turns false when a catalogue could not be read whole.
int read_fileareas(int32_t& files, bool* complete = nullptr);

// Reads one area's catalogue; `excluded` keeps its files out of dl_rec.
// false (reported) when the catalogue is there but cannot be read whole.
bool read_files(const area_rec& area, int32_t& files, int excluded);
