#include "update/area_walk.h"

#include <set>
#include <vector>

#include "areas/area_list.h"
#include "catalogue/entry.h"
#include "common/dry_run.h"
#include "common/lastrun.h"
#include "common/log.h"
#include "common/progress.h"
#include "common/replace_batch.h"
#include "config/config.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/flavour.h"
#include "platform/paths.h"
#include "platform/text_writer.h"
#include "update/catalogue_rewrite.h"
#include "update/update.h"

int flg_init = 0;
int32_t GL_LAST_RUN = 0;

namespace {

// The processed-areas file while the walk runs, or none.
platform::TextWriter* GF_fbp_log = nullptr;

// Catalogues of this run that kept their old content after a failure.
int GN_failed_rewrites = 0;

// Without EXEC_LINE commands no catalogue needs to be in place before the
// next is rewritten: the catalogues and their backups are put in place
// together, a group at a time, through the journal beside the timestamp
// file (one flush of the group instead of several per catalogue). Each
// group has costs of its own (two flushes of the file system, the
// journal's), so a group takes a few hundred catalogues.
constexpr size_t kCataloguesAtOnce = 256;
ReplaceBatch* GP_batch = nullptr;
std::vector<std::string> GA_batched;     // the catalogues of the open group
std::set<std::string> GA_batched_files;  // and their file identities

void commit_group() {
  if (GP_batch == nullptr || GA_batched.empty()) return;
  const std::string journal = uti_journal_path(tly_lastrun_file());
  std::string failed;
  if (!GP_batch->commit(journal, &failed)) {
    uti_perror(platform::_strerror(failed));
    if (GP_batch->left_for_next_run()) {
      // The journal was written: the next run puts the group in place.
      uti_log('-', "Journal %s kept, the next run completes it", uti_path_shown(journal).c_str());
    } else {
      for (const std::string& filesbbs : GA_batched) upd_report_not_rewritten(filesbbs);
      GN_failed_rewrites += static_cast<int>(GA_batched.size());
    }
  }
  GA_batched.clear();
  GA_batched_files.clear();
}

bool names_a_file(const std::string& setting) {
  return !setting.empty() && setting[0] != '0';
}

}  // namespace

int upd_catalogue_changed(int64_t mtime, int32_t last_run, platform::Flavour flavour) {
  const uint32_t mtime_bits = static_cast<uint32_t>(static_cast<uint64_t>(mtime));
  const uint32_t last_run_bits = static_cast<uint32_t>(last_run);
  if (flavour == platform::Flavour::Os2) return mtime_bits > last_run_bits ? 1 : 0;
  return static_cast<int32_t>(mtime_bits) > static_cast<int32_t>(last_run_bits) ? 1 : 0;
}

int upd_read_files(const std::string& filesbbs, int& files, int& areas, const std::string& name,
                   const std::string& download_dir) {
  const std::string filessav = tly_catalogue_sibling(filesbbs, tly_filessav());

  platform::FileStatus status;
  if (!platform::file_stat(filesbbs, &status)) {
    uti_perror(platform::_strerror(filesbbs));
    return -1;
  }
  if (tly_debug()) uti_log('+', "Checking File %s", uti_path_shown(filesbbs).c_str());
  // A catalogue that this dry run counted into would be written now.
  if (flg_dry_run && uti_dry_run_kept(filesbbs) != nullptr) status.mtime = platform::now();

  if (!upd_catalogue_changed(status.mtime, GL_LAST_RUN, platform::kBuildFlavour) && !flg_init) {
    return 1;
  }
  uti_log('+', "Processing File %s", uti_path_shown(filesbbs).c_str());
  if (GF_fbp_log != nullptr) GF_fbp_log->write_line(name);
  ++areas;
  // A catalogue that two areas share is read again only once its first
  // rewrite is in place, as when each catalogue is put in place at once.
  std::string identity;
  const bool known = platform::file_identity_checked(filesbbs, &identity);
  if (!known || GA_batched_files.count(identity) != 0) commit_group();
  if (!upd_process_filesbbs(filesbbs, filessav, files, GP_batch, download_dir)) {
    ++GN_failed_rewrites;
  } else if (GP_batch != nullptr) {
    GA_batched.push_back(filesbbs);
    if (known) GA_batched_files.insert(identity);
    if (GA_batched.size() >= kCataloguesAtOnce) commit_group();
  }
  return 1;
}

int upd_read_fileareas(int& files, int& areas) {
  int result = 1;
  Progress progress("Catalogues", static_cast<int64_t>(area_list.elems.size()), "file(s)", "areas");
  area_list.rewind();
  while (result != 0 && area_list.current() != nullptr) {
    const area_rec& area = *area_list.current();
    const int files_before = files;
    result = upd_read_files(tly_area_catalogue(area), files, areas, area.name, area.path);
    area_list.next();
    uti_progress(static_cast<int64_t>(area_list.akt), files - files_before);
  }
  return result;
}

int tly_update_filesbbs(int areas_read) {
  GL_LAST_RUN = uti_read_lastrun(tly_lastrun_file());
  uti_log(':', "Updating FILES.BBS");

  platform::TextWriter fbp_log;
  const std::string& fbp_name = tly_fbp_log();
  if (names_a_file(fbp_name)) {
    if (flg_dry_run) {
      uti_log(':', "Would write the processed area names to %s", uti_path_shown(fbp_name).c_str());
    } else {
      uti_log(':', "Writing processed Areanames to %s", uti_path_shown(fbp_name).c_str());
      if (!fbp_log.open(fbp_name, platform::TextWriter::Mode::kTruncate)) {
        uti_perror(platform::_strerror(fbp_name));
        return 0;
      }
      GF_fbp_log = &fbp_log;
    }
  }

  int files = 0;
  int areas = 0;
  GN_failed_rewrites = 0;
  ReplaceBatch batch;
  if (execlist.elems.empty()) GP_batch = &batch;
  const int result = upd_read_fileareas(files, areas);
  commit_group();
  GP_batch = nullptr;

  if (GF_fbp_log != nullptr) {
    GF_fbp_log = nullptr;
    if (!fbp_log.close()) uti_perror(platform::_strerror(fbp_name));
  }
  if (result != 0) {
    uti_log('*', "Processed %d Areas out of %d with %d Files", areas, areas_read, files);
    if (GN_failed_rewrites == 0) {
      if (flg_dry_run) {
        uti_log(':', "Would set %s to the time of this run",
                uti_path_shown(tly_lastrun_file()).c_str());
      } else {
        uti_write_lastrun(tly_lastrun_file());
      }
    } else {
      // A newer time would hide the catalogues that kept their old content
      // from the next run; they are looked at again then.
      uti_log('-', "%d catalogue(s) not rewritten, %s keeps the time of the last run",
              GN_failed_rewrites, uti_path_shown(tly_lastrun_file()).c_str());
    }
  }
  return result;
}
