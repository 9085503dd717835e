// Helpers for end-to-end tests: a BBS tree in a temporary directory, the real
// programs run in it, and the files they leave read back byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// A fresh directory under the system's temporary directory, removed with the
// object (unless TLY_KEEP_TEST_DIRS is set).
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // `relative` below the directory; parent directories are created.
  std::string file(const std::string& relative) const;

 private:
  std::string path_;
};

// Makes a directory the working directory for the object's lifetime (for
// in-process tests of code that uses relative paths such as .\TLY.LOG).
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& dir);
  ~ScopedCwd();
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;

 private:
  std::string old_;
};

// Writes bytes exactly as given; creates parent directories.
void write_file(const std::string& path, const std::string& bytes);
// The whole content; "<missing>" when the file cannot be read.
std::string read_file(const std::string& path);
bool exists(const std::string& path);
// The calendar time of a local date and time (for the clock seam).
int64_t local_calendar(int year, int month, int day, int hour, int minute);
// The regular files below `dir`, as paths relative to it, in a stable order.
std::vector<std::string> files_below(const std::string& dir);
void make_dirs(const std::string& path);
// The bytes as gzip (and so logrotate's compress) writes them.
std::string gzip(const std::string& bytes);
// Joins lines, each followed by CR LF.
std::string crlf(const std::vector<std::string>& lines);
// `text` with a to z in upper case.
std::string upper(std::string text);
// Joins lines, each followed by `line_end`.
std::string joined(const std::vector<std::string>& lines, const std::string& line_end);
// `path` with its last part as a file in its folder spells it without
// regard to case (the folder's entry), or as given when none does: where a
// test does not look at the case a program names a file in.
std::string any_case(const std::string& path);
// Splits text at LF, dropping one CR before each LF (the last piece is kept
// when not empty).
std::vector<std::string> lines_of(const std::string& text);
// The messages of a program log: each line without its first 23 columns
// (level, date, time and tag) but with its level character in front, e.g.
// "+ Found 2 fileareas"; empty lines stay empty.
std::vector<std::string> log_messages(const std::string& log_text);

struct RunResult {
  int status = -1;     // exit status (0-255), or -1 when killed by a signal
  std::string output;  // standard output
};

// Runs `program` with `args` in `dir`. `env` adds or replaces environment
// variables for the child. Standard output is captured; standard error goes
// to the test's own.
//
// A Windows program (the first of `program` and `args` whose name ends in
// ".exe", so also one started through faketime or timeout) runs through Wine
// (`wine`, or TLY_WINE) in the Wine prefix of the test's environment. Each
// TLY_DRIVE_X of `env` becomes the prefix's drive X: for the run (runs that
// map drives take turns) and none reaches the program, which would take its
// Linux path for a Windows folder of its own (see platform::host_path); the
// program meets real drive letters, as on a Windows machine. Keep a
// wineserver running while the tests run (`wineserver -p`, ended with
// `wineserver -k`): one that a run under faketime starts sees the faked time
// when it updates the prefix.
RunResult run(const std::string& program, const std::vector<std::string>& args,
              const std::string& dir,
              const std::vector<std::pair<std::string, std::string>>& env = {});

// Paths of the programs under test. The environment variable TLY32_EXE names
// another Windows program to test, e.g. the cross-built tly32.exe.
std::string tly2_exe();
std::string tly32_exe();
// The BBSes' own display-file compilers (MECCA of Maximus/UNIX 3.03b and of
// the Maximus revival) as found beside the project (../shared/bbs-tools),
// each a folder with its mecca.sh; none when they are not there.
std::vector<std::string> mecca_compilers();
// What the compiler in `tool_dir` prints compiling `source`, a display-file
// source, into `source` with the extension .bbs; MECCA's exit status tells
// nothing, its text does ("errors in compile", "Warning").
std::string mecca_compile(const std::string& tool_dir, const std::string& source);

// The Wine prefix that Windows programs run in: WINEPREFIX, else ~/.wine.
std::string wine_prefix();
// In a child about to exec faketime: removes the shared memory and the
// semaphore that faketime names after its process id, when a faketime of the
// same id that was killed left them (faketime then refuses to start, "sem_open:
// File exists"). This process has that id now, so what is there is stale.
void clear_stale_faketime_files();
// Why faketime cannot set the clock of the programs under test, or empty
// when it can. Debian 12's libfaketime for a 32-bit target (armhf) catches
// only the 32-bit time calls, while the programs are built with 64-bit time,
// and the faketime command's shared semaphore does not fit a 32-bit
// program, which then waits for it for ever; e2e::run refuses such a run.
std::string faketime_unusable();
// Skips the test where faketime cannot set the programs' clock.
#define TLY_SKIP_WITHOUT_FAKETIME()                                     \
  do {                                                                  \
    const std::string tly_faketime_unusable = e2e::faketime_unusable(); \
    if (!tly_faketime_unusable.empty()) GTEST_SKIP() << tly_faketime_unusable; \
  } while (0)

// Whether `program` is a Windows executable (run through Wine).
bool windows_program(const std::string& program);
// What a program does where its host has a say: `posix` for a program built
// for this host, `windows` for a Windows program (text with CR LF, names in
// upper case, DOS paths in messages).
inline std::string per_host(const std::string& program, const std::string& posix,
                            const std::string& windows) {
  return windows_program(program) ? windows : posix;
}

}  // namespace e2e
