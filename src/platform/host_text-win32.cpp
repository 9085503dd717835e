/*
 * Rewritten catalogues take CR LF here, and FolderSpelling reads no folder.
 */
#include "platform/host_text.h"

namespace platform {

bool host_keeps_line_ends() {
  return false;
}

bool host_names_have_case() {
  return false;
}

}  // namespace platform
