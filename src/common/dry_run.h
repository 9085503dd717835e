// The dry run (-n): every job reads what a real run reads and computes what
// it would write, but nothing is written; the console tells what the run
// would do. The jobs switch off their final writes when flg_dry_run is set.
//
// What a job would have written into a catalogue is kept in memory, so that
// a later step of the same run (the next log, the maintenance, the list)
// reads the catalogue as the real run would find it.
#pragma once

#include <cstddef>
#include <string>

#include "platform/text_reader.h"

// Set by -n.
extern int flg_dry_run;

// Keeps `text` (lines with CR LF or LF ends) as the content the run leaves in the file at
// `dos_path`.
void uti_dry_run_keep(const std::string& dos_path, std::string text);
// The content kept for the file at `dos_path`, or nullptr.
const std::string* uti_dry_run_kept(const std::string& dos_path);

// A text file read line by line as this run leaves it: the file itself, or
// in a dry run the content kept for it. Lines as platform::TextReader gives
// them.
class TextSource {
 public:
  // false (error number set) when the file cannot be opened.
  bool open(const std::string& dos_path);
  bool read_line(std::string& line);
  // See platform::TextReader::read_line_view.
  bool read_line_view(std::string_view* line) {
    return kept_ == nullptr ? file_.read_line_view(line) : read_kept_line(line);
  }
  // See platform::TextReader::read_rest.
  bool read_rest(std::string* text);
  bool ok() const;
  int error() const;
  void close();

 private:
  bool read_kept_line(std::string_view* line);
  const std::string* kept_ = nullptr;
  size_t at_ = 0;
  platform::TextReader file_;
};
