// Area records in test assertions: compared field by field and printed
// readably when they differ.
#pragma once

#include <ostream>

#include "areas/area_list.h"
#include "unit_test_env.h"

inline bool operator==(const area_rec& a, const area_rec& b) {
  return a.path == b.path && a.filesbbs == b.filesbbs && a.name == b.name;
}
inline void PrintTo(const area_rec& a, std::ostream* os) {
  *os << "{" << a.path << " | " << a.filesbbs << " | " << a.name << "}";
}
