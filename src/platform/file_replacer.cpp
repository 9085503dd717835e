// Safe replacement of a file, the same on every host: the new content goes
// to a temporary file beside the target, is flushed to disk and only then
// renamed over the target, so that a failure, a crash or a power loss
// leaves either the old or the new content.
#include "platform/file_replacer.h"

#include <algorithm>
#include <cerrno>
#include <random>
#include <set>

#include "platform/checksum.h"
#include "platform/disk.h"
#include "platform/files.h"
#include "platform/host_fs.h"

namespace platform {
namespace {

const char kTemporaryPrefix[] = ".tly-new-";
constexpr int kMaxNameAttempts = 100;

std::string random_suffix() {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937 random(std::random_device{}());
  std::string suffix;
  for (int i = 0; i < 6; ++i) suffix += kLetters[random() % (sizeof kLetters - 1)];
  return suffix;
}

std::string base_name(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct Leftovers {
  std::set<std::string> swept;  // folders looked at in this run
  std::set<std::string> kept;   // temporary files a journal needs
  bool keep_all = false;
  // The files that journals kept for the next run name: nothing replaces
  // them before the journal is completed.
  std::set<std::string> held;
};

Leftovers& leftovers() {
  static Leftovers state;
  return state;
}

// Removes the temporary files that a stopped run left in `dir`, once per
// run and folder, before this run makes its own there. Best effort: one
// that stays is harmless.
void sweep_leftovers(const std::string& dir) {
  Leftovers& state = leftovers();
  if (state.keep_all || !state.swept.insert(host::absolute_path(dir)).second) return;
  const int saved_errno = errno;
  std::vector<std::string> names;
  if (host::list_directory(dir, &names)) {
    for (const std::string& name : names) {
      const std::string path = host::child_path(dir, name);
      if (!is_temporary_name(name) || state.kept.count(host::absolute_path(path)) != 0) continue;
      host::prepare_change(path);
      if (disk().unlink(path)) host::note_removed(path);
    }
  }
  errno = saved_errno;
}

}  // namespace

bool is_temporary_name(const std::string& host_path) {
  return base_name(host_path).rfind(kTemporaryPrefix, 0) == 0;
}

void keep_temporary(const std::string& host_path) {
  leftovers().kept.insert(host::absolute_path(host_path));
}

void hold_for_journal(const std::string& temp_host, const std::string& target_host) {
  keep_temporary(temp_host);
  leftovers().held.insert(host::absolute_path(temp_host));
  leftovers().held.insert(host::absolute_path(target_host));
}

void release_from_journal(const std::string& temp_host, const std::string& target_host) {
  leftovers().held.erase(host::absolute_path(temp_host));
  leftovers().held.erase(host::absolute_path(target_host));
}

void keep_all_temporaries() {
  leftovers().keep_all = true;
}

void reset_temporaries() {
  leftovers() = Leftovers();
}

FileReplacer::~FileReplacer() {
  abort();
}

bool FileReplacer::find_target(const std::string& dos_path) {
  abort();
  std::string path;
  if (!host::resolve(dos_path, &path)) return false;
  target_host_ = host::replacement_target(path);
  if (leftovers().held.count(host::absolute_path(target_host_)) != 0) {
    errno = EBUSY;  // a journal kept for the next run puts its own content there
    return false;
  }
  FileStatus status;
  if (disk().status(target_host_, &status)) {
    // A device or a pipe cannot be replaced by a file without being lost.
    if (status.is_directory || !status.is_regular) {
      errno = status.is_directory ? EISDIR : EINVAL;
      return false;
    }
  } else if (errno != ENOENT && errno != ENOTDIR) {
    return false;  // what is there cannot be told
  }
  return true;
}

bool FileReplacer::open_temporary() {
  host::prepare_change(temp_host_);
  const int handle = disk().open(temp_host_, Disk::Open::kCreateExclusive,
                                 like_host_.empty() ? target_host_ : like_host_);
  if (handle < 0) return false;
  host::note_created(temp_host_);
  checksum_ = Checksum();
  linked_ = false;
  linked_length_ = 0;
  flush_error_ = -1;
  out_.start(handle, &checksum_);
  return true;
}

bool FileReplacer::begin(const std::string& dos_path, const std::string& like_dos_path) {
  if (!find_target(dos_path)) return false;
  like_host_.clear();
  if (!like_dos_path.empty() && !host::resolve(like_dos_path, &like_host_)) like_host_.clear();
  return open_new_temporary();
}

bool FileReplacer::open_new_temporary() {
  const std::string dir = host::parent_directory(target_host_);
  sweep_leftovers(dir);
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    temp_host_ = host::child_path(dir, kTemporaryPrefix + random_suffix());
    if (open_temporary()) return true;
    if (errno != EEXIST) break;
  }
  temp_host_.clear();
  return false;
}

bool FileReplacer::write(std::string_view bytes) {
  return out_.write(bytes);
}

bool FileReplacer::become_copy_of(const std::string& source_dos_path, std::string_view content) {
  if (out_.handle() < 0 || !out_.ok() || out_.length() != 0 || linked_) {
    errno = EINVAL;
    return false;
  }
  std::string source;
  if (!host::resolve(source_dos_path, &source)) return false;
  if (host::absolute_path(host::replacement_target(source)) == host::absolute_path(target_host_)) {
    errno = EINVAL;  // the file would replace itself
    return false;
  }
  // The hard link is made under a name of its own and then moved over
  // the empty temporary file, so that the temporary file keeps its name
  // (a batch knows it by it) and is there at every moment.
  const std::string dir = host::parent_directory(temp_host_);
  std::string link_path;
  for (int attempt = 0;; ++attempt) {
    link_path = host::child_path(dir, kTemporaryPrefix + random_suffix());
    host::prepare_change(link_path);
    if (disk().link(source, link_path)) break;
    if (errno != EEXIST || attempt + 1 == kMaxNameAttempts) return false;
  }
  host::note_created(link_path);
  auto take_back = [&link_path](int err) {
    host::prepare_change(link_path);
    if (disk().unlink(link_path)) host::note_removed(link_path);
    errno = err;
    return false;
  };
  // Another program may have changed the file since it was read.
  FileStatus status;
  if (!disk().status(link_path, &status)) return take_back(errno);
  if (status.size != static_cast<int64_t>(content.size())) return take_back(EBUSY);
  const int handle = disk().open(link_path, Disk::Open::kRead);
  if (handle < 0) return take_back(errno);
  host::prepare_change(temp_host_);
  if (!disk().rename(link_path, temp_host_)) {
    const int err = errno;
    disk().close(handle);
    return take_back(err);
  }
  host::note_removed(link_path);
  host::note_created(temp_host_);
  disk().close(out_.handle());  // the empty file, gone with the rename
  out_.start(handle);
  checksum_ = Checksum();
  checksum_.add(content);
  linked_ = true;
  linked_length_ = static_cast<int64_t>(content.size());
  return true;
}

bool FileReplacer::fail(int err) {
  abort();
  errno = err != 0 ? err : EIO;
  return false;
}

bool FileReplacer::finish_temporary() {
  if (out_.handle() < 0) return fail(out_.ok() ? EBADF : out_.error());
  if (!out_.drain()) return fail(out_.error());
  if (flush_error_ > 0) return fail(flush_error_);
  if (flush_error_ < 0 && !disk().flush(out_.handle())) return fail(errno);
  const int handle = out_.handle();
  out_.start(-1);
  if (!disk().close(handle)) return fail(errno);
  return true;
}

bool FileReplacer::put_in_place() {
  host::prepare_change(target_host_);
  if (!disk().rename(temp_host_, target_host_)) return fail(errno);
  host::note_removed(temp_host_);
  host::note_created(target_host_);
  temp_host_.clear();
  return true;
}

SourceRecord source_record(const FileStatus& status, int64_t length, uint64_t checksum) {
  SourceRecord source;
  source.known = true;
  source.device = status.device;
  source.id = status.id;
  source.mtime = status.mtime;
  source.mtime_nanos = status.mtime_nanos;
  source.length = length;
  source.checksum = checksum;
  return source;
}

AppendWatch::~AppendWatch() {
  close();
}

AppendWatch::AppendWatch(AppendWatch&& other) noexcept
    : handle_(other.handle_), offset_(other.offset_), target_(std::move(other.target_)) {
  other.handle_ = -1;
}

AppendWatch& AppendWatch::operator=(AppendWatch&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    offset_ = other.offset_;
    target_ = std::move(other.target_);
    other.handle_ = -1;
  }
  return *this;
}

void AppendWatch::close() {
  const int saved_errno = errno;
  if (handle_ >= 0) disk().close(handle_);
  handle_ = -1;
  errno = saved_errno;
}

namespace {

// Reads everything from `offset` to the end of the open file.
bool read_from(int handle, int64_t offset, std::string* bytes) {
  if (!disk().seek(handle, offset)) return false;
  std::string block(64 * 1024, '\0');
  int64_t n;
  while ((n = disk().read(handle, &block[0], block.size())) > 0)
    bytes->append(block.data(), static_cast<size_t>(n));
  return n == 0;
}

// The length and checksums (Checksum, FNV-1a) of the open file's content
// from its first byte, of its first `most` bytes when `most` is not -1.
bool checksum_of_handle(int handle, int64_t most, int64_t* length, uint64_t* sum,
                        uint32_t* fnv1a_sum) {
  if (!disk().seek(handle, 0)) return false;
  std::string block(64 * 1024, '\0');
  Checksum checksum;
  *length = 0;
  *fnv1a_sum = kFnv1aStart;
  auto room = [&] {
    return most < 0 ? block.size()
                    : static_cast<size_t>(std::min<int64_t>(block.size(), most - *length));
  };
  int64_t n = 0;
  while (room() > 0 && (n = disk().read(handle, &block[0], room())) > 0) {
    const std::string_view read(block.data(), static_cast<size_t>(n));
    *length += n;
    checksum.add(read);
    *fnv1a_sum = fnv1a(read, *fnv1a_sum);
  }
  *sum = checksum.value();
  return n >= 0;
}

}  // namespace

void AppendWatch::before_move() {
  if (!disk().moves_over_open_files()) close();
}

bool AppendWatch::finish(int64_t* carried) {
  *carried = 0;
  if (handle_ < 0) return true;
  std::string bytes;
  const bool read = read_from(handle_, offset_, &bytes);
  close();
  if (!read) return false;
  if (bytes.empty()) return true;
  // Appended as the BBS appends: at the end of the file now in place.
  const int out = disk().open(target_, Disk::Open::kAppend);
  if (out < 0) return false;
  bool ok = write_all(disk(), out, bytes.data(), bytes.size()) && disk().flush(out);
  const int err = errno;
  ok = disk().close(out) && ok;
  if (!ok) {
    errno = err;
    return false;
  }
  *carried = static_cast<int64_t>(bytes.size());
  return true;
}

FileReplacer::CatchUp FileReplacer::catch_up(AppendWatch* watch, int64_t* appended) {
  *appended = 0;
  if (!source_.known || out_.handle() < 0) return CatchUp::kUnchanged;
  watch->close();
  auto rewritten = [] {
    errno = EAGAIN;
    return CatchUp::kRewritten;
  };
  const int handle = disk().open(target_host_, Disk::Open::kReadDenyWrite);
  if (handle < 0) return errno == ENOENT ? rewritten() : CatchUp::kFailed;  // gone: removed
  FileStatus now;
  if (!disk().status(target_host_, &now)) {
    const int err = errno;
    disk().close(handle);
    errno = err;
    return err == ENOENT ? rewritten() : CatchUp::kFailed;
  }
  if (now.device != source_.device || now.id != source_.id || now.size < source_.length) {
    disk().close(handle);
    return rewritten();
  }
  watch->handle_ = handle;
  watch->target_ = target_host_;
  watch->offset_ = source_.length;
  source_.known = false;  // caught up: the watch takes what comes now
  if (now.size == source_.length && now.mtime == source_.mtime &&
      now.mtime_nanos == source_.mtime_nanos)
    return CatchUp::kUnchanged;
  // Changed since it was read: appended to, or written over.
  int64_t length = 0;
  uint64_t sum = 0;
  uint32_t fnv1a_sum = 0;
  std::string bytes;
  if (!checksum_of_handle(handle, source_.length, &length, &sum, &fnv1a_sum) ||
      !read_from(handle, source_.length, &bytes)) {
    const int err = errno;
    watch->close();
    errno = err;
    return CatchUp::kFailed;
  }
  if (length != source_.length || sum != source_.checksum) {
    watch->close();
    return rewritten();
  }
  watch->offset_ += static_cast<int64_t>(bytes.size());
  if (bytes.empty()) return CatchUp::kUnchanged;
  write(bytes);  // a failure shows when the new content is finished
  *appended = static_cast<int64_t>(bytes.size());
  return CatchUp::kAppended;
}

bool FileReplacer::commit() {
  AppendWatch watch;
  int64_t appended = 0;
  const CatchUp state = catch_up(&watch, &appended);
  if (state == CatchUp::kRewritten || state == CatchUp::kFailed) return fail(errno);
  if (!finish_temporary()) return false;
  watch.before_move();
  if (!put_in_place()) return false;
  int64_t carried = 0;
  late_lines_error_ = watch.finish(&carried) ? 0 : (errno != 0 ? errno : EIO);
  carried_over_ = appended + carried;
  // Best effort: the new content is in place either way.
  const int saved_errno = errno;
  disk().flush_folder(host::parent_directory(target_host_));
  errno = saved_errno;
  return true;
}

void FileReplacer::commit_side_by_side(const std::vector<FileReplacer*>& files,
                                       std::vector<int>* errors) {
  errors->assign(files.size(), 0);
  flush_side_by_side(files);
  std::vector<std::string> placed;
  for (size_t at = 0; at < files.size(); ++at) {
    FileReplacer& file = *files[at];
    if (!file.finish_temporary() || !file.put_in_place()) {
      (*errors)[at] = errno;
      continue;
    }
    placed.push_back(file.target_host_);
  }
  // Best effort, as in commit().
  const int saved_errno = errno;
  if (!placed.empty()) flush_folders(placed);
  errno = saved_errno;
}

bool FileReplacer::write_held() {
  if (!out_.release()) return false;
  disk().start_writeback(out_.handle(), out_.length(), target_host_);
  return true;
}

void FileReplacer::flush_side_by_side(const std::vector<FileReplacer*>& files) {
  std::vector<FileReplacer*> open;
  std::vector<int> handles;
  for (FileReplacer* file : files) {
    if (file->out_.handle() < 0 || !file->out_.drain()) continue;  // prepare() reports it
    open.push_back(file);
    handles.push_back(file->out_.handle());
  }
  std::vector<int> errors;
  disk().flush_each(handles, &errors);
  for (size_t at = 0; at < open.size(); ++at) open[at]->flush_error_ = errors[at];
}

bool FileReplacer::prepare(Prepared* prepared) {
  const int64_t length = linked_length_ + out_.length();
  if (!finish_temporary()) return false;
  const uint64_t sum = checksum_.value();  // of all written out, the last block too
  prepared->temp = host::absolute_path(temp_host_);
  prepared->target = host::absolute_path(target_host_);
  prepared->length = length;
  prepared->checksum = sum;
  prepared->copy = linked_;
  // The file is the caller's now: the replacer no longer removes it.
  temp_host_.clear();
  return true;
}

void FileReplacer::abort() {
  const int saved_errno = errno;
  if (out_.handle() >= 0) disk().close(out_.handle());
  out_.start(-1);
  if (!temp_host_.empty()) {
    host::prepare_change(temp_host_);
    if (disk().unlink(temp_host_)) host::note_removed(temp_host_);
  }
  temp_host_.clear();
  errno = saved_errno;
}

bool replace_file(const std::string& dos_path, std::string_view content) {
  FileReplacer replacer;
  if (!replacer.begin(dos_path)) return false;
  replacer.write(content);
  return replacer.commit();
}

bool move_prepared_file(const std::string& temp_host, const std::string& target_host) {
  host::prepare_change(target_host);
  if (!disk().rename(temp_host, target_host)) return false;
  host::note_removed(temp_host);
  host::note_created(target_host);
  return true;
}

void move_prepared_files(const std::vector<std::pair<std::string, std::string>>& moves,
                         std::vector<int>* errors) {
  host::prepare_renames(moves);
  disk().rename_each(moves, errors);
  host::note_renames(moves, *errors);
}

bool flush_folders(const std::vector<std::string>& host_paths) {
  std::set<std::string> folders;
  for (const std::string& path : host_paths) folders.insert(host::parent_directory(path));
  const std::vector<std::string> dirs(folders.begin(), folders.end());
  std::vector<int> errors;
  disk().flush_each_folder(dirs, &errors);
  for (const int err : errors) {
    if (err != 0) {
      errno = err;
      return false;
    }
  }
  return true;
}

bool file_checksum(const std::string& host_path, int64_t* length, uint64_t* sum,
                   uint32_t* fnv1a_sum, int64_t most) {
  const int handle = disk().open(host_path, Disk::Open::kRead);
  if (handle < 0) return false;
  const bool read = checksum_of_handle(handle, most, length, sum, fnv1a_sum);
  const int err = errno;
  disk().close(handle);
  errno = err;
  return read;
}

}  // namespace platform
