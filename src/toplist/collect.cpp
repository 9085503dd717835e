// The job behind -b: every catalogue is read once, its counters summed and
// its files offered to the two tables, then the lists are written.
#include <algorithm>
#include <cerrno>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "catalogue/entry.h"
#include "common/dry_run.h"
#include "common/log.h"
#include "common/progress.h"
#include "common/text.h"
#include "config/config.h"
#include "config/lookups.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/file_replacer.h"
#include "platform/paths.h"
#include "platform/text_reader.h"
#include "toplist/list_style.h"
#include "toplist/list_writer.h"
#include "toplist/recent.h"
#include "toplist/top_table.h"
#include "toplist/toplist.h"

int64_t GI_Downloads = 0;

namespace {

// Where the counts of one table come from: the catalogues' counters, or the
// downloads of a recent period; with the downloads the list shows in all.
struct Count_Source {
  const Recent_Downloads* recent = nullptr;
  int64_t downloads = 0;

  int32_t count(std::string_view name, const std::string& area, int32_t counter) {
    const int32_t n = recent != nullptr ? recent->count(std::string(name), area) : counter;
    downloads += n;
    return n;
  }
};
Count_Source filtered_source, full_source;

// One list file and how it is written.
struct List_Job {
  const char* form_keyword;
  const char* days_keyword;
  std::string path;
  std::string form;
  int32_t days;
  std::vector<dl_entry>* table;
  Count_Source* source;
  Recent_Downloads recent;
  List_Options options;
  bool ready = true;  // false when the list cannot be written as configured
};

List_Job list_job(const char* form_keyword, const char* days_keyword, const std::string& path,
                  const std::string& form, int32_t days, std::vector<dl_entry>& table,
                  Count_Source& source) {
  List_Job job;
  job.form_keyword = form_keyword;
  job.days_keyword = days_keyword;
  job.path = path;
  job.form = form;
  job.days = days;
  job.table = &table;
  job.source = &source;
  return job;
}

// Sets the job's style and, for a recent period, reads the statistics file.
void prepare(List_Job& job, const platform::LocalTime& now) {
  *job.source = Count_Source{};
  job.ready = tly_list_style(job.form_keyword, job.form, job.options.style);
  job.options.days = std::max<int32_t>(job.days, 0);
  if (!job.ready || job.days <= 0) return;
  const std::string& statfile = tly_dl_log();
  if (statfile.empty() || statfile[0] == '0') {
    // All-time counters under a title of recent days would mislead.
    uti_log('-', "%s %d needs the statistics file (DL_STATS), the list is not written",
            job.days_keyword, job.days);
    job.ready = false;
    return;
  }
  uti_log(':', "Counting the downloads of %d days from %s", job.days,
          uti_path_shown(statfile).c_str());
  job.ready = tly_read_recent(statfile, job.days, now, job.recent);
  job.source->recent = &job.recent;
}

// Writes the job's list into `out`, which commit_lists() then puts in place.
int compose_list(List_Job& job, platform::FileReplacer& out, int areas, int32_t files) {
  if (!job.ready) return 0;
  job.options.downloads = job.source->recent != nullptr ? job.source->downloads : -1;
  return compose_bestdownload(out, job.path, areas, files, *job.table, job.options);
}

// Puts the composed lists in place, their flushes side by side: each is a
// file of its own, and stays or goes on its own. 0 when one failed.
int commit_lists(const std::vector<platform::FileReplacer*>& lists,
                 const std::vector<const std::string*>& paths) {
  if (flg_dry_run || lists.empty()) return 1;
  std::vector<int> errors;
  platform::FileReplacer::commit_side_by_side(lists, &errors);
  int result = 1;
  for (size_t at = 0; at < lists.size(); ++at) {
    if (errors[at] == 0) continue;
    platform::set_last_error(errors[at]);
    uti_perror(platform::_strerror(*paths[at]));
    result = 0;
  }
  return result;
}

// Reads every line of an open catalogue into the two tables; `files` counts
// its entries.
template <typename Reader>
void scan_catalogue(Reader& reader, const std::string& area_name, int excluded, int32_t& files) {
  std::string_view line;
  const char left = tly_left_tly(), right = tly_rght_tly();
  while (reader.read_line_view(&line)) {
    if (!uti_is_file(line)) continue;
    const EntryParts parts = uti_entry_parts(line, left, right);
    const int32_t count = uti_atoi(parts.counter);
    GI_Downloads += count;
    const int32_t filtered_count = filtered_source.count(parts.name, area_name, count);
    if (!excluded) check_for_top(parts.name, filtered_count, parts.rest, dl_rec, area_name);
    check_for_top(parts.name, full_source.count(parts.name, area_name, count), parts.rest,
                  dl_rec_full, area_name);
    if (files < std::numeric_limits<int32_t>::max()) ++files;
  }
}

// The error of a failed open (EIO where the host told none).
int failed_open_error() {
  return platform::last_error() != 0 ? platform::last_error() : EIO;
}

// Reports what opening and reading an area's catalogue came to; false for
// a failure.
bool report_read(const std::string& catalogue, int open_error, int read_error) {
  // An area without a catalogue has no files.
  if (open_error == ENOENT) return true;
  const int error = open_error != 0 ? open_error : read_error;
  if (error == 0) return true;
  platform::set_last_error(error);
  uti_perror(platform::_strerror(catalogue));
  return false;
}

// Adds an area's files to the run's count, held at the largest count.
void add_files(int32_t& files, int32_t area_files) {
  files = files > std::numeric_limits<int32_t>::max() - area_files
              ? std::numeric_limits<int32_t>::max()
              : files + area_files;
}

}  // namespace

bool read_files(const area_rec& area, int32_t& files, int excluded) {
  const std::string catalogue = tly_area_catalogue(area);
  if (tly_debug())
    uti_log(':', "Area [%-10s] %s", area.name.c_str(), uti_path_shown(catalogue).c_str());

  TextSource reader;  // in a dry run, as the jobs before would leave it
  if (!reader.open(catalogue)) return report_read(catalogue, failed_open_error(), 0);
  scan_catalogue(reader, area.name, excluded, files);
  return report_read(catalogue, 0, reader.ok() ? 0 : reader.error());
}

int read_fileareas(int32_t& files, bool* complete) {
  Progress progress("Catalogues", static_cast<int64_t>(area_list.elems.size()), "file(s)", "areas");
  int areas = 0;
  // Areas that share a folder share its catalogue (the revival's stock
  // areas do): it is read once, its files counted under the first area.
  std::unordered_set<std::string> catalogues_read;
  for (const area_rec& area : area_list.elems) {
    int32_t area_files = 0;
    std::string identity;
    bool read = true;
    if (!platform::file_identity_checked(tly_area_catalogue(area), &identity)) {
      // Which catalogue it is cannot be told: it might be one read already.
      uti_perror(platform::_strerror(tly_area_catalogue(area)));
      read = false;
    } else if (catalogues_read.insert(identity).second) {
      read = read_files(area, area_files, tly_area_is_excluded(area.name));
    }
    ++areas;
    if (!read && complete != nullptr) *complete = false;
    add_files(files, area_files);
    uti_progress(areas, area_files);
  }
  return areas;
}

int tly_generate_bestdown() {
  uti_log(':', "Generating Top-Ten-List %s", uti_path_shown(tly_bestdl_file()).c_str());
  tly_check_charset();
  const platform::LocalTime now = platform::local_now();
  const std::string& full = tly_full_bestdl();
  const bool with_full = full.empty() || full[0] != '0';
  List_Job first = list_job("BESTDL_FORM", "BESTDL_DAYS", tly_bestdl_file(), tly_bestdl_form(),
                            tly_bestdl_days(), dl_rec, filtered_source);
  List_Job second = list_job("FULL_FORM", "FULL_DAYS", full, tly_full_form(), tly_full_days(),
                             dl_rec_full, full_source);
  prepare(first, now);
  if (with_full) {
    prepare(second, now);
  } else {
    full_source = Count_Source{};
  }

  GI_Downloads = 0;
  int32_t files = 0;
  bool complete = true;
  const int areas = read_fileareas(files, &complete);
  if (!complete) {
    // A list from a catalogue read in part would drop its files' places.
    uti_log('-', "Top-Ten-Lists not written, the old ones are kept");
    filtered_source = full_source = Count_Source{};
    return 0;
  }

  platform::FileReplacer first_out, second_out;
  std::vector<platform::FileReplacer*> composed;
  std::vector<const std::string*> composed_paths;
  int result = compose_list(first, first_out, areas, files);
  if (result) {
    composed.push_back(&first_out);
    composed_paths.push_back(&first.path);
  }
  if (with_full) {
    uti_log(':', "Generating FULL Top-Ten-List %s", uti_path_shown(full).c_str());
    if (compose_list(second, second_out, areas, files)) {
      composed.push_back(&second_out);
      composed_paths.push_back(&second.path);
    } else {
      result = 0;
    }
  }
  if (!commit_lists(composed, composed_paths)) result = 0;
  filtered_source = full_source = Count_Source{};
  uti_log('*', "Processed %d Areas with %d Files", areas, files);
  return result;
}
