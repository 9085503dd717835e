// A clean setting for the area tests: default configuration, an empty area
// list, the program log in a temporary directory, and the files the test
// writes there.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "areas/area_list.h"
#include "config/config.h"
#include "e2e_util.h"

class AreaTestEnv {
 public:
  AreaTestEnv() {
    tly_reset_config();
    TLY_LOGFILE_V = dir_.file("TLY.LOG");
    area_list = StrList<area_rec>();
    tly_area_list_changed();
  }
  ~AreaTestEnv() {
    area_list = StrList<area_rec>();
    tly_area_list_changed();
    tly_reset_config();
  }
  // Writes `bytes` to `name` in the temporary directory; returns its path.
  std::string write(const std::string& name, const std::string& bytes) const {
    std::string path = dir_.file(name);
    e2e::write_file(path, bytes);
    return path;
  }
  // The messages of the program log so far, each with its level in front.
  // Empty lines are left out: the Windows program's error texts end with a
  // line feed of their own.
  std::vector<std::string> messages() const {
    std::vector<std::string> messages;
    for (const std::string& m : e2e::log_messages(e2e::read_file(dir_.file("TLY.LOG"))))
      if (!m.empty()) messages.push_back(m);
    return messages;
  }

 private:
  e2e::TempDir dir_;
};

inline bool operator==(const area_rec& a, const area_rec& b) {
  return a.path == b.path && a.filesbbs == b.filesbbs && a.name == b.name;
}
inline void PrintTo(const area_rec& a, std::ostream* os) {
  *os << "{" << a.path << " | " << a.filesbbs << " | " << a.name << "}";
}
