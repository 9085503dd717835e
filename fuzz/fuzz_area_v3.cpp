// The 3.xx area file over any bytes.
#include "areas/area_list.h"
#include "config/config.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_reset();
  AREA_DAT_V = fuzz_write("AREA.DAT", std::string(reinterpret_cast<const char*>(data), size));
  tly_read_area_dat_v3(tly_area_dat());
  std::string filesbbs, area, areapath;
  // The reader's result is ignored, so the lookup also runs when the read has failed.
  tly_get_filesbbs("C:\\FILES\\A\\FILE.ZIP", filesbbs, area, areapath);
  return 0;
}
