// Line splitting of text files, the same on every host: a line ends with
// CR LF or a lone LF, a byte 26 that is the very last byte of the file is not
// part of its text, and a last line without a line end is a line. The file
// is read in blocks through the disk, so that a log of any size is scanned
// with a fixed buffer, and as it is (no text mode), so that every host reads
// the same lines. A log that logrotate compressed is expanded on the way,
// block by block, with zlib where the build has it.
#include "platform/text_reader.h"

#include <cerrno>
#include <cstring>

#if defined(TLY_HAVE_ZLIB)
#include <zlib.h>
#endif

#include "platform/disk.h"
#include "platform/host_fs.h"

namespace platform {
namespace {

constexpr char kEndOfFileMark = 26;
constexpr size_t kBlockSize = 64 * 1024;

// A block handed from one reader to the next: a run reads thousands of
// files, and a new block would be cleared each time.
std::vector<char>& spare_block() {
  static std::vector<char> block;
  return block;
}

// The two bytes every gzip member begins with.
bool is_gzip_magic(const char* bytes) {
  return static_cast<unsigned char>(bytes[0]) == 0x1f &&
         static_cast<unsigned char>(bytes[1]) == 0x8b;
}

}  // namespace

// The state of a file read expanded: the compressed bytes read from the
// file and not yet expanded, and zlib's stream over them.
struct TextReader::Expander {
  std::vector<char> input = std::vector<char>(kBlockSize);
  size_t input_begin = 0, input_end = 0;
  bool input_ended = false;  // the file's end was met
  int64_t raw_read = 0;      // compressed bytes read from the file
  bool between_members = false;
  bool finished = false;
  int64_t damage_at() const {
    return raw_read - static_cast<int64_t>(input_end - input_begin);
  }
#if defined(TLY_HAVE_ZLIB)
  z_stream stream{};
  bool started = false;
  Expander() = default;
  Expander(const Expander&) = delete;
  Expander& operator=(const Expander&) = delete;
  ~Expander() {
    if (started) inflateEnd(&stream);
  }
#endif
};

TextReader::TextReader() = default;

TextReader::~TextReader() {
  close();
}

bool TextReader::open(const std::string& dos_path) {
  close();
  std::string path;
  if (!host::resolve(dos_path, &path)) return false;
  const int handle = disk().open(path, Disk::Open::kRead);
  if (handle < 0) return false;
  handle_ = handle;
  if (buffer_.empty()) buffer_.swap(spare_block());
  buffer_.resize(kBlockSize);
  begin_ = end_ = 0;
  consumed_ = 0;
  error_ = 0;
  keeps_checksum_ = false;
  return true;
}

bool TextReader::open_expanding(const std::string& dos_path) {
  if (!open(dos_path)) return false;
  may_expand_ = true;
  return true;
}

bool TextReader::fill() {
  begin_ = end_ = 0;
  if (handle_ < 0 || error_ != 0) return false;
  if (expanded_) return fill_expanded();
  if (!may_expand_ || sniffed_) return fill_raw();

  // The first bytes tell whether the file is gzip data.
  sniffed_ = true;
  size_t have = 0;
  while (have < 2) {
    const int64_t n = disk().read(handle_, buffer_.data() + have, buffer_.size() - have);
    if (n < 0) {
      error_ = errno != 0 ? errno : EIO;
      return false;
    }
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  if (have < 2 || !is_gzip_magic(buffer_.data())) {
    end_ = have;
    if (keeps_checksum_) checksum_.add(std::string_view(buffer_.data(), end_));
    return have > 0;
  }
  expanded_ = true;
  expander_ = std::make_unique<Expander>();
  std::memcpy(expander_->input.data(), buffer_.data(), have);
  expander_->input_end = have;
  expander_->raw_read = static_cast<int64_t>(have);
  if (keeps_checksum_) checksum_.add(std::string_view(buffer_.data(), have));
  return fill_expanded();
}

bool TextReader::fill_raw() {
  const int64_t n = disk().read(handle_, buffer_.data(), buffer_.size());
  if (n < 0) {
    error_ = errno != 0 ? errno : EIO;
    return false;
  }
  end_ = static_cast<size_t>(n);
  if (keeps_checksum_) checksum_.add(std::string_view(buffer_.data(), end_));
  return n > 0;
}

#if defined(TLY_HAVE_ZLIB)

bool TextReader::fill_expanded() {
  Expander& x = *expander_;
  if (x.finished || !damage_.empty()) return false;
  for (;;) {
    if (x.input_begin == x.input_end && !x.input_ended) {
      const int64_t n = disk().read(handle_, x.input.data(), x.input.size());
      if (n < 0) {
        error_ = errno != 0 ? errno : EIO;
        return false;
      }
      if (keeps_checksum_) checksum_.add(std::string_view(x.input.data(), static_cast<size_t>(n)));
      x.input_begin = 0;
      x.input_end = static_cast<size_t>(n);
      x.raw_read += n;
      x.input_ended = n == 0;
    }
    if (x.between_members) {
      // Another member may follow (gzip appends so); zero bytes that pad
      // the file to a block are no member.
      while (x.input_begin < x.input_end && x.input[x.input_begin] == 0) ++x.input_begin;
      if (x.input_begin == x.input_end) {
        if (!x.input_ended) continue;
        x.finished = true;
        return false;
      }
      if (inflateReset(&x.stream) != Z_OK) {
        error_ = EIO;
        return false;
      }
      x.between_members = false;
    }
    if (!x.started) {
      // 16 + window bits: gzip's header and trailer, its check included.
      if (inflateInit2(&x.stream, 16 + MAX_WBITS) != Z_OK) {
        error_ = ENOMEM;
        return false;
      }
      x.started = true;
    }
    const size_t offered = x.input_end - x.input_begin;
    x.stream.next_in = reinterpret_cast<Bytef*>(x.input.data() + x.input_begin);
    x.stream.avail_in = static_cast<uInt>(offered);
    x.stream.next_out = reinterpret_cast<Bytef*>(buffer_.data());
    x.stream.avail_out = static_cast<uInt>(buffer_.size());
    const int result = inflate(&x.stream, Z_NO_FLUSH);
    x.input_begin += offered - x.stream.avail_in;
    const size_t made = buffer_.size() - x.stream.avail_out;
    switch (result) {
      case Z_STREAM_END:
        x.between_members = true;
        break;
      case Z_OK:
      case Z_BUF_ERROR:
        // No progress with the whole file offered: it ends within a member.
        if (made == 0 && x.input_ended && x.input_begin == x.input_end)
          damage_ = "the compressed data ends early, after " + std::to_string(x.raw_read) +
                    " bytes";
        break;
      case Z_MEM_ERROR:
        error_ = ENOMEM;
        return false;
      default:
        damage_ = std::string("the compressed data is damaged (") +
                  (x.stream.msg != nullptr ? x.stream.msg : "error " + std::to_string(result)) +
                  ") after " + std::to_string(x.damage_at()) + " bytes";
        break;
    }
    if (made > 0) {
      end_ = made;
      return true;
    }
    if (!damage_.empty()) return false;
  }
}

#else

bool TextReader::fill_expanded() {
  if (damage_.empty()) damage_ = "it is compressed, and this build reads no compressed logs";
  return false;
}

#endif

bool TextReader::rewind() {
  if (handle_ < 0) return false;
  if (!disk().seek(handle_, 0)) return false;
  begin_ = end_ = 0;
  consumed_ = 0;
  error_ = 0;
  checksum_ = Checksum();
  sniffed_ = expanded_ = false;
  damage_.clear();
  expander_.reset();
  return true;
}

void TextReader::close() {
  const int saved_errno = errno;
  if (handle_ >= 0) disk().close(handle_);
  errno = saved_errno;
  handle_ = -1;
  begin_ = end_ = 0;
  may_expand_ = sniffed_ = expanded_ = false;
  damage_.clear();
  expander_.reset();
  if (spare_block().empty()) buffer_.swap(spare_block());
  std::vector<char>().swap(buffer_);
  std::string().swap(spilled_);
}

bool TextReader::read_rest(std::string* text) {
  if (handle_ < 0) return false;
  do {
    text->append(buffer_.data() + begin_, end_ - begin_);
    consumed_ += static_cast<int64_t>(end_ - begin_);
  } while (fill());
  return error_ == 0;
}

bool TextReader::read_line(std::string& line, bool* had_line_end) {
  std::string_view view;
  const bool read = read_line_view(&view, had_line_end);
  line.assign(view.data(), view.size());
  return read;
}

bool TextReader::read_line_view_otherwise(std::string_view* line, bool* had_line_end) {
  *line = std::string_view();
  if (had_line_end != nullptr) *had_line_end = false;
  if (handle_ < 0) return false;
  // A line that lies whole in the buffer is shown where it is; one that
  // runs over the buffer's end is gathered in spilled_.
  spilled_.clear();
  bool spilling = false;
  while (begin_ < end_ || fill()) {
    const char* start = buffer_.data() + begin_;
    const size_t available = end_ - begin_;
    const void* line_feed = std::memchr(start, '\n', available);
    if (line_feed != nullptr) {
      const size_t length = static_cast<size_t>(static_cast<const char*>(line_feed) - start);
      begin_ += length + 1;
      consumed_ += static_cast<int64_t>(length + 1);
      if (spilling) {
        spilled_.append(start, length);
        *line = spilled_;
      } else {
        *line = std::string_view(start, length);
      }
      if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
      if (had_line_end != nullptr) *had_line_end = true;
      return true;
    }
    spilled_.append(start, available);
    spilling = true;
    begin_ = end_;
    consumed_ += static_cast<int64_t>(available);
  }
  // The end of the file: what is left is a last line without a line end,
  // less an end-of-file mark that closes the file.
  *line = spilled_;
  if (!line->empty() && line->back() == kEndOfFileMark) line->remove_suffix(1);
  return !line->empty();
}

}  // namespace platform
