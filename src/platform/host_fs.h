// Internal pieces of the host layer that each host provides: folders of
// paths, the file a replacement writes to, and (on a POSIX host) the cached
// folder listings of the lookup of names in any case.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace host {

// The directory that holds `host_path` ("." for a bare name, "/" for a name
// in the root).
std::string parent_directory(const std::string& host_path);
// `name` in the host directory `dir`.
std::string child_path(const std::string& dir, const std::string& name);
// The absolute form of a host path, whatever the working directory.
std::string absolute_path(const std::string& host_path);
// The file that replacing `host_path` writes: on a POSIX host the file a
// symbolic link leads to, so that the link stays.
std::string replacement_target(const std::string& host_path);

// Looks `name` up in host directory `dir`: `match` receives the entry of that
// name when there is one, else the entry that equals it without regard to
// ASCII case (the first in byte order when several do), else an empty text.
// Served from a cached listing of the directory. false when `dir` is not a
// directory that can be read.
bool find_entry(const std::string& dir, const std::string& name, std::string* match);

// Every entry of `dir` that equals `name` without regard to ASCII case: the
// one of that exact name first, then the others in byte order. false when
// `dir` is not a directory that can be read.
bool find_entries(const std::string& dir, const std::string& name,
                  std::vector<std::string>* matches);

// Every entry of host directory `dir`, from its cached listing where that is
// current (on Windows, read anew). false when `dir` is not a directory that
// can be read.
bool list_directory(const std::string& dir, std::vector<std::string>* names);

// Every change that this layer makes to a directory's entries is bracketed by
// these, so that the cached listing is patched instead of read again: call
// prepare_change() before the change, then note_created() or note_removed().
// (Nothing to do on Windows, whose file system ignores case itself.)
void prepare_change(const std::string& host_path);
void note_created(const std::string& host_path);
void note_removed(const std::string& host_path);
// The same for renames (from, to) done together, each folder looked at once
// before and once after them: a batch renames hundreds of files. A rename
// whose error (in `errors`) is not 0 changed nothing.
void prepare_renames(const std::vector<std::pair<std::string, std::string>>& moves);
void note_renames(const std::vector<std::pair<std::string, std::string>>& moves,
                  const std::vector<int>& errors);

// A folder that the lookup of a path had to read but could not (for another
// reason than that it does not exist) leaves the path unknown: resolve()
// then fails with that error, instead of giving a path that names nothing
// (on Windows, which looks names up itself, it never fails).
void note_lookup_error(int err);
bool resolve(const std::string& dos_path, std::string* host_path);

// Drops every cached listing and resolved directory, e.g. after a command
// may have changed anything.
void forget_all_directories();
// Drops the resolved directories only (paths.cpp keeps them).
void forget_resolved_directories();

}  // namespace host
}  // namespace platform
