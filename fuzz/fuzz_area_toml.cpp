// The revival's areas.toml over any bytes, read through its maximus.toml.
#include <filesystem>

#include "areas/area_list.h"
#include "config/config.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_reset();
  MAX_VERSION_V = "4";
  // The "." resolves against the scratch directory, which fuzz_reset has already made the working
  // directory.
  AREA_DAT_V = fuzz_write("maximus.toml", "sys_path = \".\"\n");
  // fuzz_write creates no folders and aborts when it cannot open its file, so this must run before
  // the next write.
  static const bool made = std::filesystem::create_directories("config/areas/file") || true;
  (void)made;
  fuzz_write("config/areas/file/areas.toml",
             std::string(reinterpret_cast<const char*>(data), size));
  tly_read_area_toml(tly_area_dat());
  std::string filesbbs, area, areapath;
  tly_get_filesbbs("./files/dos/FILE.ZIP", filesbbs, area, areapath);
  return 0;
}
