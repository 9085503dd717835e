#include "common/lastrun.h"

#include <cerrno>

#include "common/log.h"
#include "platform/binary_file.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/file_replacer.h"
#include "platform/text_reader.h"

namespace {

bool is_missing(int err) {
  return err == ENOENT || err == ENOTDIR;
}

// A time that cannot be read could hide catalogues changed since the last
// run: every catalogue is taken for changed.
int32_t unreadable_lastrun(const std::string& path) {
  uti_perror(platform::_strerror(path));
  uti_log('-', "%s cannot be read, every catalogue is processed", uti_path_shown(path).c_str());
  return 0;
}

}  // namespace

int32_t uti_read_lastrun(const std::string& path) {
  platform::BinaryFile file;
  if (!file.open_read(path)) {
    if (is_missing(platform::last_error())) return static_cast<int32_t>(platform::now());
    return unreadable_lastrun(path);
  }
  unsigned char bytes[4] = {0, 0, 0, 0};
  file.read(bytes, sizeof bytes);
  if (!file.ok()) {
    platform::set_last_error(file.error());
    return unreadable_lastrun(path);
  }
  uint32_t value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                   static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  return static_cast<int32_t>(value);
}

int uti_write_lastrun(const std::string& path) {
  // Bytes behind the first four are kept as they are; a file that cannot be
  // read is not written over with part of them.
  std::string content;
  platform::BinaryFile old;
  if (old.open_read(path)) {
    char buffer[4096];
    size_t n;
    while ((n = old.read(buffer, sizeof buffer)) > 0) content.append(buffer, n);
    if (!old.ok()) {
      platform::set_last_error(old.error());
      uti_perror(platform::_strerror(path));
      return 0;
    }
    old.close();
  } else if (!is_missing(platform::last_error())) {
    uti_perror(platform::_strerror(path));
    return 0;
  }
  if (content.size() < 4) content.resize(4, '\0');
  uint32_t t = static_cast<uint32_t>(platform::now());
  for (int i = 0; i < 4; ++i) content[i] = static_cast<char>((t >> (8 * i)) & 0xFF);
  if (!platform::replace_file(path, content)) {
    uti_perror(platform::_strerror(path));
    return 0;
  }
  return 1;
}

int uti_copy_file(const std::string& source, const std::string& target) {
  platform::TextReader in;
  if (!in.open(source)) {
    uti_perror(platform::_strerror(source));
    return 0;
  }
  platform::FileReplacer out;
  if (!out.begin(target)) {
    uti_perror(platform::_strerror(target));
    return 0;
  }
  std::string line;
  bool had_line_end = false;
  while (in.read_line(line, &had_line_end)) {
    if (!(had_line_end ? out.write_line(line) : out.write(line))) break;
  }
  if (!in.ok()) {
    // A read error must not pass for the end of the source.
    platform::set_last_error(in.error());
    uti_perror(platform::_strerror(source));
    return 0;
  }
  if (!out.commit()) {
    uti_perror(platform::_strerror(target));
    return 0;
  }
  return 1;
}
