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
// the beginning. 1 when the stream is ready; 0 (reported) when the log
// cannot be opened or read, or the snapshot exists but cannot be read.
int rdl_ignore_lines(const std::string& logfile, const std::string& snapshot,
                     platform::TextReader& stream, std::string& last_line);
