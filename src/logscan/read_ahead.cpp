/*
 * Runs up to two tasks for a catalogue's host file, one that reads its text and one that indexes
 * it, and hands the finished image over in take(). The slot of a host carries the result from the
 * first task to the second.
 */
#include "logscan/read_ahead.h"

#include "common/dry_run.h"
#include "platform/paths.h"

const std::string& CatalogueReadAhead::host_of(const std::string& path) {
  auto it = host_paths_.find(path);
  if (it == host_paths_.end()) {
    std::string identity;
    if (!platform::file_identity_checked(path, &identity)) identity.clear();
    it = host_paths_.emplace(path, identity).first;
  }
  return it->second;
}

void CatalogueReadAhead::read(const std::string& path) {
  if (flg_dry_run) return;
  const std::string& host = host_of(path);
  if (host.empty() || slots_.count(host) != 0) return;
  Slot& slot = slots_[host];
  slot.tasks_through = ++tasks_;
  reading_.add([&slot, file = host] { slot.read = rdl_read_host_text(file, slot.image); });
}

void CatalogueReadAhead::index(const std::string& path, WantedNames& names) {
  if (flg_dry_run) return;
  const std::string& host = host_of(path);
  if (host.empty()) return;
  read(path);
  Slot& slot = slots_[host];
  if (slot.indexed) return;
  slot.indexed = true;
  slot.tasks_through = ++tasks_;
  reading_.add([&slot, &names] {
    names.settle();
    if (slot.read) rdl_index_catalogue(names, slot.image);
  });
}

bool CatalogueReadAhead::take(const std::string& host, CatalogueImage* image) {
  auto slot = slots_.find(host);
  if (slot == slots_.end() || !slot->second.indexed) return false;
  // The tasks write into the slot, so its flag and image may be looked at, and the slot erased,
  // only after the last of them is done.
  reading_.wait_for(slot->second.tasks_through);
  const bool read = slot->second.read;
  if (read) *image = std::move(slot->second.image);
  slots_.erase(slot);
  return read;
}
