// The area list: one entry per file area of the BBS, in the order of its area
// file, shared by every job that works on the catalogues.
#pragma once

#include <string>

#include "common/strlist.h"

struct area_rec {
  std::string path;      // download directory, upper case, drive translated
  std::string filesbbs;  // catalogue path when the area names one, else empty
  std::string name;      // the area's name as stored
};

// The area list; its cursor is the single walking position shared by every
// walker (walks never nest).
extern StrList<area_rec> area_list;

// Tells the lookup by directory that the area list has new contents. The
// readers call it; anything else that fills or empties the list must too.
void tly_area_list_changed();

// The area's catalogue: `filesbbs` when not empty, else `path` followed
// directly by the FILESBBS value.
std::string tly_area_catalogue(const area_rec& area);

// Reads the 2.xx area file into the area list; returns the number of areas
// (none when the file does not exist), or -1 (reported) when the file is
// there but cannot be read whole: no job may then run on a part of the list.
int tly_read_area_dat_v2(const std::string& path);

// Reads the 3.xx area file into the area list (OS/2 program only); returns the
// number of areas, or -1 as above.
int tly_read_area_dat_v3(const std::string& path);

// Reads the areas of the Maximus revival into the area list: `maximus_toml`
// names its config/maximus.toml, whose sys_path leads to
// config/areas/file/areas.toml. Returns the number of areas, or -1 (reported)
// when a file cannot be read or the BBS's loader would refuse it.
int tly_read_area_toml(const std::string& maximus_toml);

// Finds the area whose download directory holds `path`; 1 and the three
// outputs filled, or 0 (outputs untouched); -1 (reported) when a folder could
// not be examined, so that the file's area is not known. `by_folder` tells
// whether the file's folder gave the answer (then every file of the folder
// has it) or the file index did, by the file's name.
int tly_get_filesbbs(const std::string& path, std::string& filesbbs, std::string& area,
                     std::string& areapath, bool* by_folder = nullptr);

// The file index search for an upper-case file name; 1 when the index gave
// the area.
int tly_search_maxfiles_v2(const std::string& name, std::string& filesbbs, std::string& area,
                           std::string& areapath);
