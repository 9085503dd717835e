// The host layer: what the BBS on this host expects of its catalogues.
//
// A BBS on a POSIX host (Maximus/UNIX, the Maximus revival) writes its
// catalogues with LF line ends and shows a file only when its catalogue
// entry spells the name as the file on disk is spelt. On Windows (and on
// the OS/2 and DOS systems the programs come from) text files have CR LF
// line ends and file names have no case.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

// Whether a rewritten catalogue keeps its own line ends (those of its first
// line) instead of taking CR LF.
bool host_keeps_line_ends();
// Whether file names on this host have case, so that an entry must spell its
// file as the folder does.
bool host_names_have_case();

// The names of the files in one folder, to spell a catalogue entry's name as
// its file is spelt there. On a host without case in names nothing is read
// and nothing is ever spelt.
class FolderSpelling {
 public:
  FolderSpelling() = default;
  // Reads the listing of `dos_dir` once. A folder that is not there spells
  // nothing; one that is there but cannot be read spells nothing either and
  // keeps its error number for error().
  explicit FolderSpelling(const std::string& dos_dir);
  // 0, or the error number of a folder that could not be read: the names
  // of its files are not known then.
  int error() const { return error_; }
  // `name` itself when a file of that spelling is in the folder, else the
  // one file that equals it without regard to ASCII case; empty when none
  // does or when case twins (Foo.zip, FOO.ZIP) leave it open.
  std::string_view spelling(std::string_view name) const;

 private:
  // Every name of the folder, by its upper-cased form.
  std::unordered_map<std::string, std::vector<std::string>> names_;
  int error_ = 0;
};

}  // namespace platform
