// The 2.xx area file and the file index over any bytes: the area list is
// read, a path is looked up through it and through the index.
#include "areas/area_list.h"
#include "config/config.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_reset();
  FuzzBytes input(data, size);
  // The first two bytes split the rest into the area file and the index.
  size_t split = input.byte();
  split = split << 8 | input.byte();
  const std::string bytes = input.rest();
  if (split > bytes.size()) split = bytes.size();
  AREA_DAT_V = fuzz_write("AREA.DAT", bytes.substr(0, split));
  MAXFILES_V = fuzz_write("MAXFILES.IDX", bytes.substr(split));
  SEEK_MAX_V = "1";
  tly_read_area_dat_v2(tly_area_dat());
  std::string filesbbs, area, areapath;
  tly_get_filesbbs("C:\\FILES\\A\\FILE.ZIP", filesbbs, area, areapath);
  tly_search_maxfiles_v2("FILE.ZIP", filesbbs, area, areapath);
  for (const area_rec& rec : area_list.elems) tly_area_catalogue(rec);
  return 0;
}
