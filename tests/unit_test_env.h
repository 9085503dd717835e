// A clean setting for in-process tests: default configuration, an empty area
// list, the program log in a temporary directory, and the files the test
// writes there.
#pragma once

#include <string>
#include <vector>

#include "areas/area_list.h"
#include "config/config.h"
#include "e2e_util.h"
#include "platform/file_replacer.h"

class UnitTestEnv {
 public:
  UnitTestEnv() {
    tly_reset_config();
    platform::reset_temporaries();
    TLY_LOGFILE_V = dir_.file("TLY.LOG");
    area_list = StrList<area_rec>();
    tly_area_list_changed();
  }
  ~UnitTestEnv() {
    area_list = StrList<area_rec>();
    tly_area_list_changed();
    tly_reset_config();
  }
  std::string path(const std::string& name) const { return dir_.file(name); }
  // Writes `bytes` to `name` in the temporary directory; returns its path.
  std::string write(const std::string& name, const std::string& bytes) const {
    e2e::write_file(path(name), bytes);
    return path(name);
  }
  std::string read(const std::string& name) const { return e2e::read_file(path(name)); }
  // The messages of the program log so far, each with its level in front;
  // empty lines (behind the error texts of the Windows program) left out.
  std::vector<std::string> messages() const {
    std::vector<std::string> messages;
    if (!e2e::exists(path("TLY.LOG"))) return messages;
    for (const std::string& m : e2e::log_messages(read("TLY.LOG")))
      if (!m.empty()) messages.push_back(m);
    return messages;
  }

 private:
  e2e::TempDir dir_;
};
