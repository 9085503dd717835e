// The catalogues of a log part read ahead on a thread beside (on a POSIX
// host's own disk; elsewhere each task is done at once, in turn), in two
// steps: a catalogue's text as soon as the dispatch finds that a transfer
// counts into it, then its lines of the wanted names indexed once the
// counting knows every name. The reading thus goes on beside the dispatch
// and the counting's setup instead of starting behind them.
#pragma once

#include <cstddef>
#include <string>

#include "logscan/catalogue_pass.h"
#include "platform/text_map.h"
#include "platform/work_beside.h"

class CatalogueReadAhead {
 public:
  // The host file of the catalogue at `path` that tells spellings apart
  // (empty when it cannot be told), looked up once per path.
  const std::string& host_of(const std::string& path);

  // Starts reading the catalogue at `path` (nothing in a dry run, which
  // reads what its earlier logs left in memory, or for one read already).
  void read(const std::string& path);
  // Has the catalogue at `path` indexed by `names` (complete now, and kept
  // until the catalogue is taken), after its reading; read first when it
  // was not started. Nothing in a dry run.
  void index(const std::string& path, WantedNames& names);
  // Waits for the catalogue and moves its image into `image`; false when it
  // was not read ahead or could not be read (it is then read in turn, so
  // that what is reported is what the reading in turn finds).
  bool take(const std::string& host, CatalogueImage* image);
  // Waits for every task: the names given to index() may go then.
  void finish() { reading_.wait(); }

 private:
  struct Slot {
    CatalogueImage image;
    bool read = false;         // the text was read whole
    bool indexed = false;      // index() was asked for
    size_t tasks_through = 0;  // done once this many tasks are
  };
  platform::TextMap<std::string> host_paths_;
  platform::TextMap<Slot> slots_;  // by host; node-based: a task's slot stays put
  size_t tasks_ = 0;
  platform::WorkInTurn reading_;  // last: its tasks end before the rest goes
};
