/*
 * Answers questions from the configuration lists: tly_get_logfile walks two of them in step across
 * calls, while the exclusion and drive lookups rewind theirs each time.
 */
#include "config/lookups.h"

#include "common/log.h"
#include "config/config.h"

int tly_get_logfile(std::string& logfile, std::string& snapshot) {
  const std::string* log = loglist.current();
  const std::string* snap = snaplist.current();
  // The shorter list ends the walk, so a LOGFILE without a SNAPSHOT in the same position is not
  // returned.
  if (!log || !snap) return 0;
  logfile = *log;
  snapshot = *snap;
  loglist.next();
  snaplist.next();
  return 1;
}

std::string tly_rotated_logfile(size_t pair) {
  if (pair < rotlist.elems.size()) return rotlist.elems[pair];
  return std::string();
}

int tly_area_is_excluded(const std::string& name) {
  int result = 0;
  // An element "NET" excludes "NETMAIL" but not "netmail"; an empty element would exclude every
  // name.
  for (excllist.rewind(); excllist.current() && result == 0; excllist.next()) {
    if (name.compare(0, excllist.current()->size(), *excllist.current()) == 0 &&
        excllist.current()->size() <= name.size()) {
      result = 1;
    }
  }
  return result;
}

int tly_translate_drive(std::string& path) {
  if (path.empty()) return 0;
  for (translist.rewind(); translist.current(); translist.next()) {
    const std::string& element = *translist.current();
    // An element needs both letters; a shorter one translates nothing.
    if (element.size() < 2 || element[0] != path[0]) continue;
    if (tly_debug()) {
      uti_log(':', "TRANS : %s | %c --> %c", path.c_str(), element[0], element[1]);
    }
    // The loop ends after one replacement: with CD and DE listed, C: becomes D: and not E:.
    path[0] = element[1];
    break;
  }
  return 1;
}
