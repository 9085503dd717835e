// The run timestamp file of the catalogue maintenance and the file copy.
#pragma once

#include <cstdint>
#include <string>

// The stored time (4 bytes, little-endian, signed 32-bit seconds since 1970);
// the current time when the file cannot be opened; missing bytes read as 0.
int32_t uti_read_lastrun(const std::string& path);

// Stores the current time in the first four bytes of the file (the rest stays
// as it was), replacing the file safely. 1 on success; a failure is reported
// and gives 0.
int uti_write_lastrun(const std::string& path);

// Copies a text file over another line by line: the target is replaced safely
// and holds the source's lines. 1 on success; a failure is reported (the file
// that failed, ": ", the system's text) and gives 0, the target left whole.
int uti_copy_file(const std::string& source, const std::string& target);
