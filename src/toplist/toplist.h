// The top-download list (-b).
#pragma once

#include <cstdint>

#include "areas/area_list.h"

// The sum of the counters of every file entry read, excluded areas included.
// Wider than a counter, so that no sum of counters can overflow it.
extern int64_t GI_Downloads;

// Reads every catalogue and writes the list(s); 1, or 0 when a list file could
// not be written.
int tly_generate_bestdown();

// Walks the area list, offering every file entry to the tables; raises `files`
// for each entry read and returns the number of areas.
int read_fileareas(int32_t& files);

// Reads one area's catalogue; `excluded` keeps its files out of dl_rec.
void read_files(const area_rec& area, int32_t& files, int excluded);
