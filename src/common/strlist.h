// The string list: every variable-length collection of the system (the
// configuration's lists, the area list, the transfers of one log) is an ordered
// list of owned copies with one cursor.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

template <typename T>
struct StrList {
  std::vector<T> elems;  // first element at index 0
  size_t akt = 0;        // the cursor; elems.size() means past the end

  bool empty() const { return elems.empty(); }
  // The element under the cursor, or nullptr past the end.
  T* current() { return akt < elems.size() ? &elems[akt] : nullptr; }
  const T* current() const { return akt < elems.size() ? &elems[akt] : nullptr; }
  void rewind() { akt = 0; }
  void next() {
    if (akt < elems.size()) ++akt;
  }
};

// Appends a copy of `data` behind the last element; the cursor moves to it.
template <typename T>
void uti_add_to_list(StrList<T>& list, T data) {
  list.elems.push_back(std::move(data));
  list.akt = list.elems.size() - 1;
}

// Removes the element under the cursor: the first element's removal leaves the
// cursor at the new first element, any other's at the element before it.
// Returns false (nothing changed) on an empty list or an empty cursor.
template <typename T>
bool uti_delete_from_list(StrList<T>& list) {
  if (list.elems.empty() || list.akt >= list.elems.size()) return false;
  size_t at = list.akt;
  list.elems.erase(list.elems.begin() + static_cast<std::ptrdiff_t>(at));
  if (at == 0) {
    list.akt = list.elems.empty() ? list.elems.size() : 0;
  } else {
    list.akt = at - 1;
  }
  return true;
}

// Removes elements under the cursor until the cursor is empty.
template <typename T>
void uti_kill_list(StrList<T>& list) {
  while (uti_delete_from_list(list)) {
  }
}
