// The job behind -b: every catalogue is read once, its counters summed and
// its files offered to the two tables, then the lists are written.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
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
#include "platform/work_beside.h"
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
  uti_log(':', "Counting the downloads of %d days from %s", job.days, statfile.c_str());
  job.ready = tly_read_recent(statfile, job.days, now, job.recent);
  job.source->recent = &job.recent;
}

// Makes the job's new list file while the catalogues are read: the reading
// does not wait for the disk to make it, and the making is flushed beside
// (platform::MakingFlush). A file that cannot be made now is tried again,
// and the failure reported, when the list is written.
void begin_early(const List_Job& job, platform::FileReplacer& out) {
  if (flg_dry_run || !job.ready) return;
  if (!out.begin(job.path)) out.abort();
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

// Where the catalogues of a run of areas are counted: the two tables, the
// downloads each list shows, the counters' sum.
struct Tally {
  std::vector<dl_entry>& filtered;
  std::vector<dl_entry>& full;
  Count_Source& filtered_source;
  Count_Source& full_source;
  int64_t& downloads;
};

// Reads every line of an open catalogue into `tally`; `files` counts its
// entries. `area_order` is the area's place in the list, from which each
// file's read order is made.
template <typename Reader>
void scan_catalogue(Reader& reader, const std::string& area_name, int excluded, int64_t area_order,
                    Tally& tally, int32_t& files) {
  // Most files enter neither table: their name and description are copied
  // out of the line only for one that does. Kept across lines so that their
  // room is reused.
  std::string_view line;
  std::string name, rest;
  int64_t filtered_bar = tly_table_bar(tally.filtered);
  int64_t full_bar = tly_table_bar(tally.full);
  int64_t read_order = area_order << 32;
  const char left = tly_left_tly(), right = tly_rght_tly();
  // A table's files were all read before this one: a tie with its last
  // position is not taken.
  auto offer = [&](const EntryParts& parts, int32_t count, std::vector<dl_entry>& table,
                   int64_t& bar) {
    if (count <= bar) return;
    name.assign(parts.name);
    rest.assign(parts.rest);
    check_for_top(name, count, rest, table, area_name, read_order);
    bar = tly_table_bar(table);
  };
  while (reader.read_line_view(&line)) {
    if (!uti_is_file(line)) continue;
    const EntryParts parts = uti_entry_parts(line, left, right);
    const int32_t count = uti_atoi(parts.counter);
    tally.downloads += count;
    const int32_t filtered_count = tally.filtered_source.count(parts.name, area_name, count);
    if (!excluded) offer(parts, filtered_count, tally.filtered, filtered_bar);
    offer(parts, tally.full_source.count(parts.name, area_name, count), tally.full, full_bar);
    if (files < std::numeric_limits<int32_t>::max()) ++files;
    ++read_order;
  }
}

// The catalogues are read on the program's thread and on one beside it,
// each taking the next area of the list when done with one, into tallies
// of their own that are merged after: finding a catalogue's file and
// parsing its lines are most of reading it, and two processors do twice as
// many. A thread that starts late or reads slowly just takes fewer areas.
// Each thread finds its catalogues' files itself, with listings of its own;
// what is reported of them is reported after, in the order of the list.
struct Area_Read {
  const area_rec* area;
  std::string catalogue;
  int excluded;
  int open_error = 0;  // from finding or opening the catalogue
  int read_error = 0;  // from reading it
  int32_t files = 0;
};

// The areas in the list's order, each handed to the first thread to ask.
class Area_Queue {
 public:
  Area_Queue() {
    // The names are made here: the configuration's lists are the program
    // thread's.
    for (const area_rec& area : area_list.elems) {
      areas_.push_back({&area, tly_area_catalogue(area), tly_area_is_excluded(area.name)});
    }
  }
  // The next area and its place in the list; nullptr when all are taken.
  Area_Read* take(size_t* at) {
    *at = next_.fetch_add(1, std::memory_order_relaxed);
    return *at < areas_.size() ? &areas_[*at] : nullptr;
  }
  const std::vector<Area_Read>& areas() const { return areas_; }
  // How many areas have been taken so far.
  size_t taken() const { return std::min(next_.load(std::memory_order_relaxed), areas_.size()); }

 private:
  std::vector<Area_Read> areas_;
  std::atomic<size_t> next_{0};
};

// The tables and sums of the areas read beside, shaped like the run's.
struct Beside_Tally {
  std::vector<dl_entry> filtered_table = std::vector<dl_entry>(dl_rec.size());
  std::vector<dl_entry> full_table = std::vector<dl_entry>(dl_rec_full.size());
  Count_Source filtered_counts{filtered_source.recent};
  Count_Source full_counts{full_source.recent};
  int64_t downloads = 0;
  Tally tally() {
    return Tally{filtered_table, full_table, filtered_counts, full_counts, downloads};
  }
};

// A list of fewer areas is read on the program's thread alone.
constexpr size_t kAreasWorthAThread = 2;

// The error of a failed open (EIO where the host told none).
int failed_open_error() {
  return platform::last_error() != 0 ? platform::last_error() : EIO;
}

// Reads areas from `queue` into `tally` until none is left; `on_read` is
// told of each one read.
template <typename OnRead>
void read_areas(Area_Queue& queue, Tally tally, OnRead on_read) {
  platform::TextReader reader;
  size_t at = 0;
  while (Area_Read* area = queue.take(&at)) {
    std::string host_path;
    if (!platform::host_path_checked(area->catalogue, &host_path) || !reader.open_host(host_path)) {
      area->open_error = failed_open_error();
    } else {
      scan_catalogue(reader, area->area->name, area->excluded, static_cast<int64_t>(at), tally,
                     area->files);
      if (!reader.ok()) area->read_error = reader.error();
      reader.close();
    }
    on_read(*area);
  }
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

// Adds the tally of the areas read beside to the run's.
void merge(Beside_Tally& beside) {
  for (dl_entry& entry : beside.filtered_table) take_for_top(std::move(entry), dl_rec);
  for (dl_entry& entry : beside.full_table) take_for_top(std::move(entry), dl_rec_full);
  filtered_source.downloads += beside.filtered_counts.downloads;
  full_source.downloads += beside.full_counts.downloads;
  GI_Downloads += beside.downloads;
}

// Adds an area's files to the run's count, held at the largest count.
void add_files(int32_t& files, int32_t area_files) {
  files = files > std::numeric_limits<int32_t>::max() - area_files
              ? std::numeric_limits<int32_t>::max()
              : files + area_files;
}

}  // namespace

bool read_files(const area_rec& area, int32_t& files, int excluded, int64_t area_order) {
  const std::string catalogue = tly_area_catalogue(area);
  if (tly_debug()) uti_log(':', "Area [%-10s] %s", area.name.c_str(), catalogue.c_str());

  TextSource reader;  // in a dry run, as the jobs before would leave it
  if (!reader.open(catalogue)) return report_read(catalogue, failed_open_error(), 0);
  Tally tally{dl_rec, dl_rec_full, filtered_source, full_source, GI_Downloads};
  scan_catalogue(reader, area.name, excluded, area_order, tally, files);
  return report_read(catalogue, 0, reader.ok() ? 0 : reader.error());
}

int read_fileareas(int32_t& files, bool* complete, const std::function<void()>& meanwhile) {
  const size_t count = area_list.elems.size();
  Progress progress("Catalogues", static_cast<int64_t>(count), "file(s)", "areas");
  int areas = 0;
  auto add_area = [&](bool read, int32_t area_files) {
    ++areas;
    if (!read && complete != nullptr) *complete = false;
    add_files(files, area_files);
  };

  if (flg_dry_run) {
    if (meanwhile) meanwhile();
    // A dry run reads the catalogues as the jobs before would leave them,
    // which only the program's thread knows: one by one, in order.
    for (const area_rec& area : area_list.elems) {
      int32_t area_files = 0;
      const bool read = read_files(area, area_files, tly_area_is_excluded(area.name), areas);
      add_area(read, area_files);
      uti_progress(areas, area_files);
    }
    return areas;
  }

  Area_Queue queue;
  Beside_Tally beside;
  std::optional<platform::WorkBeside> reading;
  // Where no thread can be had, the program's thread reads every area and
  // the progress shows each.
  if (count >= kAreasWorthAThread && platform::WorkBeside::runs_beside()) {
    reading.emplace([&] { read_areas(queue, beside.tally(), [](const Area_Read&) {}); },
                    platform::WorkBeside::Memory::kLittle);
  }
  if (meanwhile) meanwhile();
  // The progress shows the areas taken by both threads, the files found
  // here; those found beside are told at the end.
  int64_t read_here = 0, files_here = 0;
  read_areas(queue, Tally{dl_rec, dl_rec_full, filtered_source, full_source, GI_Downloads},
             [&](const Area_Read& area) {
               ++read_here;
               files_here += area.files;
               uti_progress(static_cast<int64_t>(queue.taken()), area.files);
             });
  if (reading) reading->wait();

  for (const Area_Read& area : queue.areas()) {
    if (tly_debug()) {
      uti_log(':', "Area [%-10s] %s", area.area->name.c_str(), area.catalogue.c_str());
    }
    add_area(report_read(area.catalogue, area.open_error, area.read_error), area.files);
  }
  uti_progress_advance(areas, areas - read_here, files - files_here);
  merge(beside);
  return areas;
}

int tly_generate_bestdown() {
  uti_log(':', "Generating Top-Ten-List %s", tly_bestdl_file().c_str());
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
  platform::FileReplacer first_out, second_out;
  std::optional<platform::MakingFlush> making_flush;
  const int areas = read_fileareas(files, &complete, [&] {
    begin_early(first, first_out);
    if (with_full) begin_early(second, second_out);
    making_flush.emplace(std::vector<platform::FileReplacer*>{&first_out, &second_out});
  });
  making_flush.reset();  // a list whose file is given up is begun again when written
  if (!complete) {
    // A list from a catalogue read in part would drop its files' places.
    uti_log('-', "Top-Ten-Lists not written, the old ones are kept");
    filtered_source = full_source = Count_Source{};
    return 0;
  }

  std::vector<platform::FileReplacer*> composed;
  std::vector<const std::string*> composed_paths;
  int result = compose_list(first, first_out, areas, files);
  if (result) {
    composed.push_back(&first_out);
    composed_paths.push_back(&first.path);
  }
  if (with_full) {
    uti_log(':', "Generating FULL Top-Ten-List %s", full.c_str());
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
