// The job behind -b: every catalogue is read once, its counters summed and
// its files offered to the two tables, then the lists are written.
#include <cerrno>
#include <limits>
#include <string>

#include "common/log.h"
#include "common/text.h"
#include "config/config.h"
#include "config/lookups.h"
#include "logscan/entry.h"
#include "platform/platform.h"
#include "toplist/list_writer.h"
#include "toplist/top_table.h"
#include "toplist/toplist.h"

int64_t GI_Downloads = 0;

bool read_files(const area_rec& area, int32_t& files, int excluded) {
  const std::string catalogue = tly_area_catalogue(area);
  if (tly_debug()) uti_log(':', "Area [%-10s] %s", area.name.c_str(), catalogue.c_str());

  platform::TextReader reader;
  if (!reader.open(catalogue)) {
    // An area without a catalogue has no files.
    if (platform::last_error() == ENOENT) return true;
    uti_perror(platform::_strerror(catalogue));
    return false;
  }

  // Kept across lines so that their room is reused.
  std::string line, name, option, counter, rest;
  while (reader.read_line(line)) {
    if (!uti_is_file(line)) continue;
    uti_split_line(line, name, option, counter, rest);
    const int32_t count = uti_atoi(counter);
    GI_Downloads += count;
    if (!excluded) check_for_top(name, count, rest, dl_rec);
    check_for_top(name, count, rest, dl_rec_full);
    if (files < std::numeric_limits<int32_t>::max()) ++files;
  }
  if (reader.ok()) return true;
  platform::set_last_error(reader.error());
  uti_perror(platform::_strerror(catalogue));
  return false;
}

int read_fileareas(int32_t& files, bool* complete) {
  int areas = 0;
  area_list.rewind();
  for (const area_rec* area = area_list.current(); area != nullptr; area = area_list.current()) {
    ++areas;
    if (!read_files(*area, files, tly_area_is_excluded(area->name)) && complete != nullptr)
      *complete = false;
    area_list.next();
  }
  return areas;
}

int tly_generate_bestdown() {
  uti_log(':', "Generating Top-Ten-List %s", tly_bestdl_file().c_str());
  GI_Downloads = 0;
  int32_t files = 0;
  bool complete = true;
  const int areas = read_fileareas(files, &complete);
  if (!complete) {
    uti_log('-', "Top-Ten-Lists not written, the old ones are kept");
    return 0;
  }

  int result = write_bestdownload(tly_bestdl_file(), areas, files, dl_rec);
  const std::string& full = tly_full_bestdl();
  if (full.empty() || full[0] != '0') {
    uti_log(':', "Generating FULL Top-Ten-List %s", full.c_str());
    if (!write_bestdownload(full, areas, files, dl_rec_full)) result = 0;
  }
  uti_log('*', "Processed %d Areas with %d Files", areas, files);
  return result;
}
