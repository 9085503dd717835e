/*
 * Puts three disks under a program in a test: two hand calls on to the host's disk and make chosen
 * ones fail, the third serves them from maps in memory. FaultDisk and MemoryDisk count an
 * operation as it begins, so a test can pick one by number; BrokenFile picks by path and then
 * follows the handle. MemoryDisk keeps names apart from contents: files_ has the current names,
 * durable_ those of the last folder flush, and both point to shared nodes that hold current and
 * flushed content. A new file therefore needs flush() and flush_folder() before power_loss() gives
 * it whole.
 */
#include "test_disks.h"

#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files.h"

namespace testdisk {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- FaultDisk

bool FaultDisk::hit(bool writes, bool is_write) {
  // An operation is counted only if the chosen fault can strike it: kIo any, kNoSpace those marked
  // as writing, kShortWrite just write(). The rest pass without moving points_, so the same
  // fail_at_ means another call under another fault.
  const bool point = fault_ == Fault::kIo || (fault_ == Fault::kNoSpace && writes) ||
                     (fault_ == Fault::kShortWrite && is_write);
  if (!point) return false;
  ++points_;
  // With fail_at_ 3, points 1 and 2 pass, point 3 fails, and point 4 passes unless from_then_on_
  // is set. With fail_at_ 0 and from_then_on_ false nothing fails and the run just counts its
  // points.
  if (points_ < fail_at_ || (points_ > fail_at_ && !from_then_on_)) return false;
  fired_ = true;
  // A short write is not an error: errno stays as it is and the caller goes on. short_now_ tells
  // write(), the one caller that passes is_write, to cut the size.
  if (fault_ == Fault::kShortWrite) {
    short_now_ = true;
    return false;
  }
  errno = fault_ == Fault::kIo ? EIO : ENOSPC;
  return true;
}

int FaultDisk::open(const std::string& path, Open how, const std::string& like) {
  // Each mode but the two read ones counts as writing, so ENOSPC can strike an opening even when
  // the file exists.
  if (hit(how != Open::kRead && how != Open::kReadDenyWrite)) return -1;
  return host_.open(path, how, like);
}

int64_t FaultDisk::read(int handle, char* buffer, size_t size) {
  if (hit(false)) return -1;
  return host_.read(handle, buffer, size);
}

int64_t FaultDisk::write(int handle, const char* data, size_t size) {
  if (hit(true, true)) return -1;
  // Cleared at once, so the next write is whole unless hit() sets it again. 5 bytes become 2; 1
  // byte becomes 0, which is returned without asking the host.
  if (short_now_) {
    short_now_ = false;
    size /= 2;
    if (size == 0) return 0;
  }
  return host_.write(handle, data, size);
}

bool FaultDisk::seek(int handle, int64_t offset) {
  return !hit(false) && host_.seek(handle, offset);
}

bool FaultDisk::flush(int) {
  return !hit(true);
}

bool FaultDisk::close(int handle) {
  if (hit(true)) {
    // The host's close may change errno, so the injected number is kept and put back for the
    // caller.
    const int err = errno;
    host_.close(handle);  // the handle is gone all the same
    errno = err;
    return false;
  }
  return host_.close(handle);
}

bool FaultDisk::flush_folder(const std::string&) {
  return !hit(true);
}

bool FaultDisk::rename(const std::string& from, const std::string& to) {
  return !hit(true) && host_.rename(from, to);
}

bool FaultDisk::unlink(const std::string& path) {
  return !hit(true) && host_.unlink(path);
}

bool FaultDisk::link(const std::string& from, const std::string& to) {
  return !hit(true) && host_.link(from, to);
}

bool FaultDisk::status(const std::string& path, platform::FileStatus* status) {
  if (hit(false) || !host_.status(path, status)) return false;
  // A folder's time stamp shown a minute older: the listing cache then never
  // reads a folder again for being changed just now, so a run makes the same
  // operations whatever the machine's load, and point N is the same call in
  // every run. (Changes still show: the difference between stamps stays.)
  if (status->is_directory) status->mtime -= 60;
  return true;
}

bool FaultDisk::list(const std::string& dir, std::vector<std::string>* names) {
  return !hit(false) && host_.list(dir, names);
}

// ---------------------------------------------------------------- BrokenFile

int BrokenFile::open(const std::string& path, Open how, const std::string& like) {
  // Paths are compared as text, so the program must spell the path just as the test gave it. The
  // host is not asked, so a refused opening neither makes nor truncates the file.
  if (path == path_ && open_error_ != 0) {
    errno = open_error_;
    return -1;
  }
  const int handle = host_.open(path, how, like);
  // Reads come with a handle and no path, so the handle is noted here; several openings of the
  // file can be noted at once.
  if (handle >= 0 && path == path_) broken_.insert(handle);
  return handle;
}

int64_t BrokenFile::read(int handle, char* buffer, size_t size) {
  if (broken_.count(handle) != 0) {
    errno = read_error_;
    return -1;
  }
  return host_.read(handle, buffer, size);
}

bool BrokenFile::close(int handle) {
  // Forgotten before the host can give the number to another file, whose reads would then fail
  // too.
  broken_.erase(handle);
  return host_.close(handle);
}

// ---------------------------------------------------------------- MemoryDisk

namespace {

// Binary mode keeps line ends as they are; a file that cannot be opened gives an empty string.
std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

MemoryDisk::MemoryDisk(const std::string& root)
    : root_(fs::absolute(root).lexically_normal().string()), cwd_(fs::current_path().string()) {
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
  uint64_t next_id = 1;
  // Climbs from the root to "/" because a path is refused when its parent is not in folders_. For
  // /tmp/bbs the ids are 1 for itself, 2 for /tmp and 3 for "/"; folders below the root go on from
  // there.
  for (std::string dir = root_; !dir.empty(); dir = dir == "/" ? "" : parent(dir))
    folders_[dir].id = next_id++;
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    const std::string path = entry.path().string();
    if (entry.is_directory()) {
      folders_[path].id = next_id++;
    } else if (entry.is_regular_file()) {
      auto node = std::make_shared<Node>();
      node->data = node->synced = read_whole(path);
      struct stat st;
      if (::stat(path.c_str(), &st) == 0) node->mtime = st.st_mtime;
      files_[path] = node;
    }
  }
  // Copies the names but shares the nodes: a later flush() of a file shows through both maps,
  // while a rename or removal in files_ leaves durable_ alone.
  durable_ = files_;
}

// Runs before an operation checks or changes anything, so a stop at 5 finds the effects of
// operations 1 to 4 only. Calls that go on to fail are counted too; 0 means no stop.
void MemoryDisk::step() {
  ++operations_;
  if (stop_at_ != 0 && operations_ == stop_at_) on_stop_();
}

// Makes the one spelling used as key in the maps, by text alone and without asking whether the
// path exists. "/a/./b/../c//d" gives "/a/c/d", ".." at the top is dropped, and a relative path
// starts at the working directory of the time of construction.
std::string MemoryDisk::normal(const std::string& path) const {
  const std::string full = !path.empty() && path[0] == '/' ? path : cwd_ + "/" + path;
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(full);
  while (std::getline(in, part, '/')) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.push_back(part);
    }
  }
  std::string result;
  for (const std::string& p : parts) result += "/" + p;
  return result.empty() ? "/" : result;
}

// Expects a path from normal(): "/a/b" gives "/a", "/a" gives "/", and "/" is its own parent.
std::string MemoryDisk::parent(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

void MemoryDisk::touch_folder(const std::string& dir) {
  Folder& folder = folders_[dir];
  folder.mtime = std::time(nullptr);
  // A counter instead of real nanoseconds: two changes within one second still get different
  // stamps. Files and folders draw from the same counter.
  folder.mtime_nanos = ++clock_nanos_ % 1000000000;
}

void MemoryDisk::touch(Node& node) {
  node.mtime = std::time(nullptr);
  node.mtime_nanos = ++clock_nanos_ % 1000000000;
}

MemoryDisk::Handle* MemoryDisk::handle_of(int handle) {
  if (handle < 0 || static_cast<size_t>(handle) >= handles_.size() || !handles_[handle]) {
    errno = EBADF;
    return nullptr;
  }
  return handles_[handle].get();
}

int MemoryDisk::open(const std::string& path, Open how, const std::string&) {
  step();
  const std::string p = normal(path);
  if (folders_.count(p) != 0) {
    errno = EISDIR;
    return -1;
  }
  // Folders are never made on the way; a parent that is a file gives ENOTDIR, an unknown one
  // ENOENT.
  if (folders_.count(parent(p)) == 0) {
    errno = files_.count(parent(p)) != 0 ? ENOTDIR : ENOENT;
    return -1;
  }
  auto it = files_.find(p);
  const bool creates =
      how == Open::kCreateTruncate || how == Open::kCreateAppend || how == Open::kCreateExclusive;
  if (it != files_.end() && how == Open::kCreateExclusive) {
    errno = EEXIST;
    return -1;
  }
  if (it == files_.end()) {
    if (!creates) {
      errno = ENOENT;
      return -1;
    }
    auto node = std::make_shared<Node>();
    touch(*node);
    it = files_.emplace(p, node).first;
    touch_folder(parent(p));
  }
  if (how == Open::kTruncate || how == Open::kCreateTruncate) {
    // Only the current content goes. The node's synced text stays, so a power loss before the next
    // flush() brings the old content back.
    it->second->data.clear();
    touch(*it->second);
  }
  auto handle = std::make_unique<Handle>();
  handle->node = it->second;
  handle->append = how == Open::kAppend || how == Open::kCreateAppend;
  // The lowest free slot is used again, as POSIX does with descriptors, so a closed handle's
  // number may soon mean another file.
  for (size_t at = 0; at < handles_.size(); ++at) {
    if (!handles_[at]) {
      handles_[at] = std::move(handle);
      return static_cast<int>(at);
    }
  }
  handles_.push_back(std::move(handle));
  return static_cast<int>(handles_.size() - 1);
}

int64_t MemoryDisk::read(int handle, char* buffer, size_t size) {
  step();
  Handle* h = handle_of(handle);
  if (h == nullptr) return -1;
  const std::string& data = h->node->data;
  // Also catches a position past the end, where the subtraction below would wrap around.
  if (h->position >= static_cast<int64_t>(data.size())) return 0;
  const size_t n = std::min(size, data.size() - static_cast<size_t>(h->position));
  data.copy(buffer, n, static_cast<size_t>(h->position));
  h->position += static_cast<int64_t>(n);
  return static_cast<int64_t>(n);
}

int64_t MemoryDisk::write(int handle, const char* data, size_t size) {
  step();
  Handle* h = handle_of(handle);
  if (h == nullptr) return -1;
  std::string& content = h->node->data;
  // Moved to the end at each write, not just at opening, so two appending handles do not overwrite
  // each other.
  if (h->append) h->position = static_cast<int64_t>(content.size());
  const size_t at = static_cast<size_t>(h->position);
  // Writing past the end fills the gap with zero bytes: 3 bytes of content and 2 written at
  // position 5 give 7, with bytes 3 and 4 zero.
  if (content.size() < at + size) content.resize(at + size);
  content.replace(at, size, data, size);
  h->position += static_cast<int64_t>(size);
  touch(*h->node);
  return static_cast<int64_t>(size);
}

bool MemoryDisk::seek(int handle, int64_t offset) {
  step();
  Handle* h = handle_of(handle);
  if (h == nullptr) return false;
  h->position = offset;
  return true;
}

bool MemoryDisk::flush(int handle) {
  step();
  Handle* h = handle_of(handle);
  if (h == nullptr) return false;
  h->node->synced = h->node->data;
  return true;
}

bool MemoryDisk::close(int handle) {
  step();
  if (handle_of(handle) == nullptr) return false;
  // Closing flushes nothing. The node lives on as long as a name in either map or another handle
  // holds it.
  handles_[handle].reset();
  return true;
}

bool MemoryDisk::flush_folder(const std::string& dir) {
  step();
  const std::string d = normal(dir);
  if (folders_.count(d) == 0) {
    errno = ENOENT;
    return false;
  }
  // Drops the folder's old names first, so files removed or renamed away vanish, then takes over
  // the present ones. Only direct entries are touched: after a move between folders, flushing the
  // target alone leaves the file durable under both names.
  for (auto it = durable_.begin(); it != durable_.end();) {
    it = parent(it->first) == d ? durable_.erase(it) : std::next(it);
  }
  for (const auto& file : files_) {
    if (parent(file.first) == d) durable_[file.first] = file.second;
  }
  return true;
}

bool MemoryDisk::rename(const std::string& from, const std::string& to) {
  step();
  const std::string f = normal(from), t = normal(to);
  auto it = files_.find(f);
  if (it == files_.end()) {
    errno = folders_.count(f) != 0 ? EISDIR : ENOENT;
    return false;
  }
  if (folders_.count(t) != 0) {
    errno = EISDIR;
    return false;
  }
  if (folders_.count(parent(t)) == 0) {
    errno = ENOENT;
    return false;
  }
  // The node is held here because erase() ends the iterator; this also lets a rename onto the same
  // name work. A replaced target stays in durable_ until its folder is flushed, so a power loss
  // gives the old file.
  std::shared_ptr<Node> node = it->second;
  files_.erase(it);
  files_[t] = node;
  touch_folder(parent(f));
  touch_folder(parent(t));
  return true;
}

bool MemoryDisk::unlink(const std::string& path) {
  step();
  const std::string p = normal(path);
  if (folders_.count(p) != 0) {
    errno = EISDIR;
    return false;
  }
  // Takes away the name only: open handles still reach the node.
  if (files_.erase(p) == 0) {
    errno = ENOENT;
    return false;
  }
  touch_folder(parent(p));
  return true;
}

bool MemoryDisk::link(const std::string& from, const std::string& to) {
  step();
  const std::string f = normal(from), t = normal(to);
  auto it = files_.find(f);
  if (it == files_.end()) {
    errno = folders_.count(f) != 0 ? EPERM : ENOENT;
    return false;
  }
  if (files_.count(t) != 0 || folders_.count(t) != 0) {
    errno = EEXIST;
    return false;
  }
  if (folders_.count(parent(t)) == 0) {
    errno = ENOENT;
    return false;
  }
  files_[t] = it->second;  // one node under both names
  touch_folder(parent(t));
  return true;
}

bool MemoryDisk::status(const std::string& path, platform::FileStatus* status) {
  step();
  const std::string p = normal(path);
  *status = platform::FileStatus();
  status->device = 1;
  auto folder = folders_.find(p);
  if (folder != folders_.end()) {
    status->is_directory = true;
    status->id = folder->second.id;
    status->mtime = folder->second.mtime;
    status->mtime_nanos = folder->second.mtime_nanos;
    return true;
  }
  auto file = files_.find(p);
  if (file == files_.end()) {
    errno = files_.count(parent(p)) != 0 ? ENOTDIR : ENOENT;
    return false;
  }
  status->is_regular = true;
  status->size = static_cast<int64_t>(file->second->data.size());
  // The node's address serves as id, so it survives a rename and is equal for linked names.
  status->id = reinterpret_cast<uintptr_t>(file->second.get());
  status->mtime = file->second->mtime;
  status->mtime_nanos = file->second->mtime_nanos;
  return true;
}

bool MemoryDisk::list(const std::string& dir, std::vector<std::string>* names) {
  step();
  const std::string d = normal(dir);
  if (folders_.count(d) == 0) {
    errno = files_.count(d) != 0 ? ENOTDIR : ENOENT;
    return false;
  }
  names->clear();
  for (const auto& file : files_)
    if (parent(file.first) == d) names->push_back(file.first.substr(file.first.rfind('/') + 1));
  // "/" is its own parent and would list itself without the first test.
  for (const auto& folder : folders_)
    if (folder.first != d && parent(folder.first) == d)
      names->push_back(folder.first.substr(folder.first.rfind('/') + 1));
  return true;
}

std::map<std::string, std::string> MemoryDisk::power_loss() const {
  std::map<std::string, std::string> files;
  // The closing slash keeps a neighbour such as /tmp/bbs2 from passing as part of /tmp/bbs.
  const std::string prefix = root_ + "/";
  for (const auto& file : durable_) {
    if (file.first.rfind(prefix, 0) == 0)
      files[file.first.substr(prefix.size())] = file.second->synced;
  }
  return files;
}

void MemoryDisk::write_to(const std::string& root,
                          const std::map<std::string, std::string>& files) {
  // Paths are gathered before any is removed, so the walk does not run over a changing tree.
  // Folders are neither removed nor made, so those named in `files` must exist.
  std::vector<fs::path> old;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) old.push_back(entry.path());
  for (const fs::path& path : old) fs::remove(path);
  for (const auto& file : files) {
    std::ofstream out(root + "/" + file.first, std::ios::binary);
    out << file.second;
  }
}

}  // namespace testdisk
