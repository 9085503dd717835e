// The host layer: text files written with CR LF line ends.
#pragma once

#include <string>
#include <string_view>

#include "platform/output_buffer.h"

namespace platform {

// Writes a text file: every line is ended with CR LF. `ok()` and `close()`
// report whether every write (and the close) succeeded.
class TextWriter {
 public:
  enum class Mode { kTruncate, kAppend };
  TextWriter() = default;
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  bool open(const std::string& dos_path, Mode mode);
  bool is_open() const { return out_.handle() >= 0; }
  bool write_line(std::string_view line);  // line + CR LF
  bool write(std::string_view bytes);      // bytes as they are
  bool flush();                            // what is held handed to the system
  bool ok() const { return ok_ && out_.ok(); }
  // Closes; true when every write and the close succeeded (error number set
  // otherwise).
  bool close();

 private:
  // close(); `give_back` hands the block on to the next writer (not at the
  // program's end, when the writers still open are destroyed last).
  bool finish(bool give_back);

  OutputBuffer out_;
  bool ok_ = true;
  int error_ = 0;
};

}  // namespace platform
