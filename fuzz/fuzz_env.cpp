/*
 * Gives each input the same starting state inside one scratch directory per process. The first
 * reset creates that directory and enters it, and later calls reuse its stored path. Files written
 * under a repeated name replace the previous input's.
 */
#include "fuzz_env.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "areas/area_list.h"
#include "config/config.h"
#include "platform/flavour.h"

// The fuzz targets behave as the OS/2 program, which also reads the 3.xx
// area file.
const platform::Flavour platform::kBuildFlavour = platform::Flavour::Os2;

namespace {

const std::string& scratch() {
  static const std::string dir = [] {
    // Under TMPDIR when set (the CI script removes it afterwards).
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tly-fuzz-XXXXXX";
    // mkdtemp fills in the X's inside pattern itself, so the result is copied before pattern goes
    // away.
    const char* made = mkdtemp(&pattern[0]);
    if (made == nullptr || chdir(made) != 0) abort();
    return std::string(made);
  }();
  return dir;
}

}  // namespace

void fuzz_reset() {
  scratch();
  tly_reset_config();
  // Must follow the configuration reset, which would otherwise undo it.
  TLY_LOGFILE_V = "0";
  area_list = StrList<area_rec>();
  tly_area_list_changed();
}

std::string fuzz_write(const std::string& name, const std::string& bytes) {
  const std::string path = scratch() + "/" + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) abort();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  return path;
}

std::string FuzzBytes::number() {
  static const char* const kEdges[] = {"0",          "-1",          "99999999999", "-99999999999",
                                       "2147483647", "-2147483648", "4294967296",  "11",
                                       "10",         "1000000"};
  const uint8_t kind = byte();
  // Byte 37 gives "5" (37 % 16); byte 213 gives "-99999999999" (213 % 10 = 3).
  if (kind < 200) return std::to_string(kind % 16);
  return kEdges[kind % (sizeof kEdges / sizeof kEdges[0])];
}
