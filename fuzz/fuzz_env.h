// What every fuzz target shares: a scratch directory as the working
// directory, the configuration at its defaults with the program log off, and
// a reader of settings from the input's first bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Called at the start of every input: working directory set once, settings
// back to their defaults, no log file.
void fuzz_reset();

// Writes `bytes` to `name` in the scratch directory; returns the path.
std::string fuzz_write(const std::string& name, const std::string& bytes);

// Takes settings from the front of an input, the rest is the data.
class FuzzBytes {
 public:
  FuzzBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t byte() { return size_ > 0 ? (--size_, *data_++) : 0; }
  // A number for a numeric setting: small ones mostly, sometimes huge or
  // negative ones.
  std::string number();
  std::string rest() const { return std::string(reinterpret_cast<const char*>(data_), size_); }

 private:
  const uint8_t* data_;
  size_t size_;
};
