#include "e2e_util.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace e2e {

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "tly-test-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

TempDir::~TempDir() {
  if (std::getenv("TLY_KEEP_TEST_DIRS")) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& relative) const {
  return path_ + "/" + relative;
}

ScopedCwd::ScopedCwd(const std::string& dir) : old_(fs::current_path().string()) {
  fs::current_path(dir);
}

ScopedCwd::~ScopedCwd() {
  std::error_code ec;
  fs::current_path(old_, ec);
}

void make_dirs(const std::string& path) {
  fs::create_directories(path);
}

void write_file(const std::string& path, const std::string& bytes) {
  fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int64_t local_calendar(int year, int month, int day, int hour, int minute) {
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&t));
}

std::vector<std::string> files_below(const std::string& dir) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file())
      files.push_back(std::filesystem::relative(entry.path(), dir).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

std::string gzip(const std::string& bytes) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8,
                   Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

std::string crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\r\n";
  return out;
}

std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string joined(const std::vector<std::string>& lines, const std::string& line_end) {
  std::string out;
  for (const auto& line : lines) out += line + line_end;
  return out;
}

std::string any_case(const std::string& path) {
  const std::filesystem::path given(path);
  const std::string name = given.filename().string();
  auto folded = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  };
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(given.parent_path(), error)) {
    const std::string entry_name = entry.path().filename().string();
    if (folded(entry_name) == folded(name)) return entry.path().string();
  }
  return path;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    size_t stop = end;
    if (stop > start && text[stop - 1] == '\r') --stop;
    lines.push_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> log_messages(const std::string& log_text) {
  std::vector<std::string> out;
  for (const auto& line : lines_of(log_text)) {
    if (line.size() < 23) {
      out.push_back(line);
    } else {
      out.push_back(line.substr(0, 1) + " " + line.substr(23));
    }
  }
  return out;
}

namespace {

bool is_windows_program(const std::string& path) {
  return path.size() > 4 && strcasecmp(path.c_str() + path.size() - 4, ".exe") == 0;
}

std::string getenv_or(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

bool is_drive_variable(const std::string& name) {
  const std::string kDrive = "TLY_DRIVE_";
  return name.size() == kDrive.size() + 1 && name.compare(0, kDrive.size(), kDrive) == 0;
}

// Removes every TLY_DRIVE_X that the test process itself holds from the
// environment (in the child, before it starts a Windows program).
void unset_drive_variables() {
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    unsetenv((std::string("TLY_DRIVE_") + letter).c_str());
}

// The drives of one run under Wine: links in the prefix's dosdevices folder,
// made for the run and removed after it. Every prefix has one set of drives,
// so runs that map drives hold a lock on the prefix while they run.
class WineDrives {
 public:
  explicit WineDrives(const std::vector<std::pair<std::string, std::string>>& env) {
    for (const auto& [name, value] : env) {
      if (!is_drive_variable(name)) continue;
      const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(name.back())));
      // Wine's own Windows lives on C:.
      if (letter == 'c') throw std::runtime_error("drive C: cannot be mapped under Wine");
      drives_.emplace_back(wine_prefix() + "/dosdevices/" + letter + ":", value);
    }
    if (drives_.empty()) return;
    // Close-on-exec: the wineserver that a run may start must not keep it.
    lock_fd_ =
        open((wine_prefix() + "/tly-drives.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock_fd_ < 0 || flock(lock_fd_, LOCK_EX) != 0) {
      release();
      throw std::runtime_error("cannot lock the Wine prefix " + wine_prefix());
    }
    for (const auto& [link, target] : drives_) {
      unlink(link.c_str());
      if (symlink(target.c_str(), link.c_str()) != 0) {
        release();
        throw std::runtime_error("cannot map " + link + " to " + target);
      }
      made_.push_back(link);
    }
  }
  ~WineDrives() { release(); }
  WineDrives(const WineDrives&) = delete;
  WineDrives& operator=(const WineDrives&) = delete;

 private:
  void release() {
    for (const std::string& link : made_) unlink(link.c_str());
    made_.clear();
    if (lock_fd_ >= 0) close(lock_fd_);
    lock_fd_ = -1;
  }

  std::vector<std::pair<std::string, std::string>> drives_;  // link, directory
  std::vector<std::string> made_;                            // links made, under the lock
  int lock_fd_ = -1;
};

// Before the first Windows program of a test process: a Wine run of cmd.exe
// without any standard file and under the real clock. When it is the first
// client of the prefix's wineserver, the Windows services that Wine starts
// then inherit no pipe of the test (which they would hold open as long as
// the wineserver runs), and the prefix is brought up to date with true times.
void warm_up_wine() {
  static bool done = false;
  if (done) return;
  done = true;
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
    setenv("WINEDEBUG", "-all", 0);
    const std::string wine = getenv_or("TLY_WINE", "wine");
    execlp(wine.c_str(), wine.c_str(), "cmd", "/c", "exit", static_cast<char*>(nullptr));
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
}

}  // namespace

std::string wine_prefix() {
  return getenv_or("WINEPREFIX", getenv_or("HOME", "") + "/.wine");
}

RunResult run(const std::string& program, const std::vector<std::string>& args,
              const std::string& dir, const std::vector<std::pair<std::string, std::string>>& env) {
  std::vector<std::string> command = {program};
  command.insert(command.end(), args.begin(), args.end());
  // A program that faketime cannot serve would wait for its semaphore for
  // ever; only the host's own programs run under it then.
  if (std::filesystem::path(program).filename() == "faketime" && !faketime_unusable().empty() &&
      std::any_of(args.begin(), args.end(), [](const std::string& arg) {
        return arg == tly2_exe() || arg == tly32_exe() || arg == TLY_MKFIXTURE_EXE;
      }))
    throw std::runtime_error(faketime_unusable());
  bool under_wine = false;
  for (size_t i = 0; i < command.size() && !under_wine; ++i) {
    if (is_windows_program(command[i])) {
      command.insert(command.begin() + static_cast<std::ptrdiff_t>(i),
                     getenv_or("TLY_WINE", "wine"));
      under_wine = true;
    }
  }
  std::unique_ptr<WineDrives> drives;
  if (under_wine) {
    warm_up_wine();
    drives = std::make_unique<WineDrives>(env);
  }

  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(pipe_fds[1], 1);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (under_wine) {
      setenv("WINEDEBUG", "-all", 0);
      // A wineserver started under faketime's frozen clock would never end
      // a wait; it keeps the real clock.
      setenv("FAKETIME_SKIP_CMDS", "wineserver,wineserver64", 0);
    }
    // A Windows program would take a TLY_DRIVE_X for a folder of its own (a
    // Linux path there): the drives of a run under Wine are the prefix's,
    // made above.
    if (under_wine) unset_drive_variables();
    for (const auto& [name, value] : env) {
      if (under_wine && is_drive_variable(name)) continue;
      setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<char*> argv;
    for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (std::filesystem::path(command[0]).filename() == "faketime") clear_stale_faketime_files();
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  RunResult result;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, n);
  close(pipe_fds[0]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return result;
}

std::string tly2_exe() {
  return TLY2_EXE;
}
std::string tly32_exe() {
  return getenv_or("TLY32_EXE", TLY32_EXE);
}
std::vector<std::string> mecca_compilers() {
  std::vector<std::string> found;
  for (const char* bbs : {"maximus-unix-3.03b", "maximus-ng-3.04a"}) {
    const std::string dir = std::string(TLY_SOURCE_DIR) + "/../shared/bbs-tools/" + bbs;
    if (exists(dir + "/mecca.sh")) found.push_back(dir);
  }
  return found;
}

std::string mecca_compile(const std::string& tool_dir, const std::string& source) {
  const std::string folder = std::filesystem::path(source).parent_path().string();
  return run("/bin/sh", {tool_dir + "/mecca.sh", source}, folder).output;
}

bool windows_program(const std::string& program) {
  return is_windows_program(program);
}

void clear_stale_faketime_files() {
  const std::string pid = std::to_string(getpid());
  unlink(("/dev/shm/faketime_shm_" + pid).c_str());
  unlink(("/dev/shm/sem.faketime_sem_" + pid).c_str());
}

std::string faketime_unusable() {
  // The tests are built for the programs' target; a Windows program under
  // Wine is started by a test program built for this host.
  if (sizeof(void*) == 4 && sizeof(time_t) == 8 && !is_windows_program(tly32_exe()))
    return "faketime cannot set the clock of a 32-bit program with 64-bit time: Debian's "
           "libfaketime catches its 32-bit time calls only, and the faketime command's "
           "semaphore does not fit a 32-bit program";
  return "";
}

}  // namespace e2e
