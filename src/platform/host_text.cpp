/*
 * Groups a folder's names by their ASCII upper-cased form once, so that each later lookup finds an
 * exact spelling or a sole case variant in memory.
 */
#include "platform/host_text.h"

#include <cerrno>

#include "platform/errors.h"
#include "platform/files.h"

namespace platform {
namespace {

std::string upper_ascii(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace

FolderSpelling::FolderSpelling(const std::string& dos_dir) {
  if (!host_names_have_case()) return;
  std::vector<std::string> names;
  set_last_error(0);  // a name that is no folder fails without one
  if (!list_folder(dos_dir, &names)) {
    const int err = last_error();
    if (err != 0 && err != ENOENT && err != ENOTDIR) error_ = err;
    return;
  }
  for (std::string& name : names) names_[upper_ascii(name)].push_back(std::move(name));
}

// The view returned points into names_, so it must not outlive this object.
std::string_view FolderSpelling::spelling(std::string_view name) const {
  const auto it = names_.find(upper_ascii(name));
  if (it == names_.end()) return std::string_view();
  for (const std::string& spelt : it->second) {
    if (spelt == name) return spelt;
  }
  // With only Foo.zip in the folder, foo.zip gives Foo.zip; with FOO.ZIP beside it, foo.zip gives
  // an empty view.
  return it->second.size() == 1 ? std::string_view(it->second.front()) : std::string_view();
}

}  // namespace platform
