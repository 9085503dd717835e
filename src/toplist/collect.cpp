// The job behind -b: every catalogue is read once, its counters summed and
// its files offered to the two tables, then the lists are written.
#include <limits>
#include <string>

#include "catalogue/entry.h"
#include "common/dry_run.h"
#include "common/log.h"
#include "common/progress.h"
#include "common/text.h"
#include "config/config.h"
#include "config/lookups.h"
#include "platform/platform.h"
#include "toplist/list_writer.h"
#include "toplist/top_table.h"
#include "toplist/toplist.h"

int64_t GI_Downloads = 0;

void read_files(const area_rec& area, int32_t& files, int excluded) {
  const std::string catalogue = tly_area_catalogue(area);
  if (tly_debug()) uti_log(':', "Area [%-10s] %s", area.name.c_str(), catalogue.c_str());

  TextSource reader;                    // in a dry run, as the jobs before would leave it
  if (!reader.open(catalogue)) return;  // an area without a catalogue has no files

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
}

int read_fileareas(int32_t& files) {
  int areas = 0;
  Progress progress("Catalogues", static_cast<int64_t>(area_list.elems.size()), "file(s)", "areas");
  area_list.rewind();
  for (const area_rec* area = area_list.current(); area != nullptr; area = area_list.current()) {
    ++areas;
    const int32_t files_before = files;
    read_files(*area, files, tly_area_is_excluded(area->name));
    area_list.next();
    uti_progress(areas, files - files_before);
  }
  return areas;
}

int tly_generate_bestdown() {
  uti_log(':', "Generating Top-Ten-List %s", tly_bestdl_file().c_str());
  GI_Downloads = 0;
  int32_t files = 0;
  const int areas = read_fileareas(files);

  int result = write_bestdownload(tly_bestdl_file(), areas, files, dl_rec);
  const std::string& full = tly_full_bestdl();
  if (full.empty() || full[0] != '0') {
    uti_log(':', "Generating FULL Top-Ten-List %s", full.c_str());
    if (!write_bestdownload(full, areas, files, dl_rec_full)) result = 0;
  }
  uti_log('*', "Processed %d Areas with %d Files", areas, files);
  return result;
}
