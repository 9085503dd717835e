// Already-counted lines: the snapshot file of a log keeps the last
// time-stamped line that a run read, and the next run skips the log up to it.
#pragma once

#include <string>

namespace platform {
class TextReader;
}

// Removes characters of codes below 32 from the end of the text.
void rdl_trim_line(std::string& text);

// Opens the log into `stream` and positions it right behind the line stored
// in `snapshot`, or at the log's beginning when there is no usable stored
// line or the log does not hold it. `last_line` (handed in empty) receives
// the stored line when it was found, and stays empty when reading starts at
// the beginning; then `not_found`, when given, receives the stored line that
// the log no longer holds. 1 when the stream is ready; 0 (reported) when the
// log cannot be opened or read, or the snapshot exists but cannot be read.
int rdl_ignore_lines(const std::string& logfile, const std::string& snapshot,
                     platform::TextReader& stream, std::string& last_line,
                     std::string* not_found = nullptr);

// Reads `stream` up to and including the line after which the last
// time-stamped line read equals `stored`; `last_line` follows the
// time-stamped lines read. false when the stream ends first (or fails: see
// its ok()).
bool rdl_skip_to_line(platform::TextReader& stream, const std::string& stored,
                      std::string& last_line);
