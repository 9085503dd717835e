// STUB: replaced by the area file reader.
#include "areas/area_list.h"
int tly_read_area_dat_v2(const std::string&) { return 0; }
int tly_read_area_dat_v3(const std::string&) { return 0; }
int tly_get_filesbbs(const std::string&, std::string&, std::string&, std::string&) { return 0; }
int tly_search_maxfiles_v2(const std::string&, std::string&, std::string&, std::string&) { return 0; }
