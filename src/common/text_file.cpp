/*
 * Converts text between single-byte Windows-1252 and UTF-8, reads whole files or their lines, and
 * writes lines back to disk. Reading into memory goes from raw bytes through line views to
 * converted strings; writing converts and joins the lines first and hands over the finished bytes
 * in one piece. TextLineSource is the streaming route: next() cuts lines off the unread view text_
 * and calls fill() when that view holds no complete line. Its lines stay in the bytes of the
 * source, without conversion. A failure is kept in error_, after which next() gives no more lines.
 */
#include "common/text_file.h"

#include <algorithm>

#include <array>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/safe_write.h"

namespace farnolia {

namespace {

// Code points of bytes 0x80..0x9F; the five unassigned bytes keep their own code.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t codePointOfByte(unsigned char byte) {
  // Only 0x80 to 0x9F need the table, indexed from 0x80: byte 0x80 takes entry 0, the code 0x20AC.
  // Elsewhere the byte is its own code point.
  return byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : byte;
}

// Takes one, two or three bytes by the size of the code. 0x20AC takes three: 0xE0 | 2, 0x80 | 0x02
// and 0x80 | 0x2C, that is E2 82 AC.
void appendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {  // every code point of the table lies below 0x10000
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Lies above 0x10FFFF, the highest code decodeUtf8 accepts, so it cannot be mistaken for a
// character.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one UTF-8 sequence at text[pos]; advances pos past it, or by one byte when the
// bytes there are no valid sequence (then returns kInvalid).
char32_t decodeUtf8(std::string_view text, size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  int length = 0;
  char32_t code = 0;
  // The lowest code that needs a sequence of this length. It exposes overlong forms: C0 80 decodes
  // to 0, which is below 0x80, and is refused.
  char32_t smallest = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, smallest = 0x10000;
  } else {
    ++pos;
    return kInvalid;
  }
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (pos + static_cast<size_t>(length) > text.size()) {
    ++pos;
    return kInvalid;
  }
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[pos + static_cast<size_t>(i)]);
    if ((next & 0xC0) != 0x80) {
      // Skips the lead byte alone, so a good character behind a broken lead is kept: E2 41 gives
      // one invalid mark and then "A".
      ++pos;
      return kInvalid;
    }
    code = (code << 6) | (next & 0x3F);
  }
  // The bit pattern was right, but the value may still be overlong, beyond the Unicode range, or a
  // surrogate half, which UTF-8 does not allow.
  if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    ++pos;
    return kInvalid;
  }
  pos += static_cast<size_t>(length);
  return code;
}

// Returns the position of the first byte of 0x80 or more at or after pos, or the text's size.
// Eight bytes are tested at once for a set high bit; the block that has one is left to the byte
// loop, which finds the exact place. The test only asks whether such a byte exists, so the
// machine's byte order does not matter.
size_t endOfAscii(std::string_view text, size_t pos) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  std::uint64_t eight = 0;
  while (pos + sizeof eight <= text.size()) {
    // Copied rather than read through a cast pointer, because pos need not be aligned for a 64-bit
    // value.
    std::memcpy(&eight, text.data() + pos, sizeof eight);
    if ((eight & kHighBits) != 0) break;
    pos += sizeof eight;
  }
  while (pos < text.size() && static_cast<unsigned char>(text[pos]) < 0x80) ++pos;
  return pos;
}

// Reverses codePointOfByte. The unassigned codes such as 0x81 are found in the table under
// themselves, while a code such as 0x85, which no byte maps to, ends as '?'.
char byteOfCodePoint(char32_t code) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<char>(code);
  for (size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == code) return static_cast<char>(0x80 + i);
  }
  return '?';
}

std::string describeFailure(const char* action, const std::filesystem::path& path, int code) {
  return std::string(action) + " " + path.string() + ": " + std::error_code(code, std::generic_category()).message();
}

}  // namespace

std::string cp1252ToUtf8(std::string_view bytes) {
  std::string text;
  // A lower bound only: a byte from 0x80 up grows to two or three bytes, and the string then
  // enlarges itself.
  text.reserve(bytes.size());
  for (char byte : bytes) appendUtf8(text, codePointOfByte(static_cast<unsigned char>(byte)));
  return text;
}

std::string utf8ToCp1252(std::string_view text) { return utf8ToCp1252InPlace(std::string(text)); }

// A character never takes fewer bytes in UTF-8 than in 1252: the bytes are written behind the
// ones read.
std::string utf8ToCp1252InPlace(std::string&& text) {
  // The leading ASCII run is already right and stays where it is, so a purely ASCII text is never
  // rewritten.
  size_t read = endOfAscii(text, 0);
  size_t written = read;
  while (read < text.size()) {
    // Decoding moves read on by at least one byte before the single output byte is stored. That
    // keeps written at or below read, so no unread byte is overwritten.
    const char32_t code = decodeUtf8(text, read);
    text[written++] = code == kInvalid ? '?' : byteOfCodePoint(code);
    // Runs of ASCII, most of any text, are the same bytes in both encodings.
    const size_t asciiEnd = endOfAscii(text, read);
    // The two ranges may overlap, hence memmove. For C3 A9 "abc" the first character leaves
    // written at 1 and read at 2; three bytes move down by one and the text ends with size 4.
    std::memmove(text.data() + written, text.data() + read, asciiEnd - read);
    written += asciiEnd - read;
    read = asciiEnd;
  }
  text.resize(written);
  // A named rvalue reference is an lvalue, so the move is spelled out to hand the buffer on
  // instead of copying it.
  return std::move(text);
}

bool readFileBytes(const std::filesystem::path& path, std::string& bytes, std::string* error) {
  // The largest 64-bit value serves as "no limit".
  return readFileBytes(path, bytes, std::numeric_limits<std::uint64_t>::max(), error);
}

bool readFileBytes(const std::filesystem::path& path, std::string& bytes, std::uint64_t maxBytes,
                   std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = describeFailure("Cannot open", path, errno);
    return false;
  }
  struct stat info {};
  // A failed fstat is not fatal: the size is then unknown, and the limit is enforced by the read
  // loop alone.
  const bool known = ::fstat(fd, &info) == 0;
  // A directory can be opened for reading, and only the read would fail, so it is refused here
  // with the matching error.
  if (known && S_ISDIR(info.st_mode)) {
    ::close(fd);
    if (error) *error = describeFailure("Cannot read", path, EISDIR);
    return false;
  }
  // Closes the descriptor, so the caller has to return at once and not touch fd again.
  const auto tooLarge = [&] {
    ::close(fd);
    if (error) {
      *error = "The file is larger than " + std::to_string(maxBytes) +
               " bytes, the most a file of its kind holds.";
    }
    return false;
  };
  // Tested for being positive before the cast, as a negative size would turn into a huge one. A
  // reported size of 0 is not taken as empty; the read loop decides.
  if (known && info.st_size > 0 && static_cast<std::uint64_t>(info.st_size) > maxBytes) {
    return tooLarge();
  }
  bytes.clear();
  if (known && info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count > 0) {
      // Checked before appending, so bytes never grows past the limit; a file of exactly maxBytes
      // passes.
      if (bytes.size() + static_cast<std::uint64_t>(count) > maxBytes) {
        bytes.clear();
        return tooLarge();
      }
      bytes.append(buffer, static_cast<size_t>(count));
    } else if (count == 0) {
      break;
    } else if (errno != EINTR) {
      // Saved first because close may change errno.
      const int code = errno;
      ::close(fd);
      if (error) *error = describeFailure("Cannot read", path, code);
      return false;
    }
  }
  ::close(fd);
  return true;
}

std::vector<std::string_view> splitTextLineViews(std::string_view bytes) {
  std::vector<std::string_view> lines;
  // Counts only LF, which is enough for LF and CR LF texts plus a last line without an end. A text
  // with bare CR ends simply makes the vector grow.
  lines.reserve(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    // Only CR followed by LF is taken as a pair; LF followed by CR ends two lines.
    const bool crlf = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
    start = end + (crlf ? 2 : 1);
  }
  return lines;
}

namespace {

constexpr std::size_t kReadBlockBytes = std::size_t{1} << 16;

// Where the line starting at text[from] ends: the first CR or LF, or npos. Eight bytes at a
// time up to the first byte below 14 (CR is 13, LF 10), then byte by byte.
std::size_t lineEndFrom(std::string_view text, std::size_t from) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  std::size_t i = from;
  for (std::uint64_t eight = 0; i + sizeof eight <= text.size(); i += sizeof eight) {
    std::memcpy(&eight, text.data() + i, sizeof eight);
    // Subtracting 14 from a smaller byte borrows and sets its high bit, and ~eight rules out bytes
    // that had it set already. A borrow can also mark a neighbouring byte, but only next to a real
    // hit. Other small bytes, such as a tab (9), stop this loop too; the byte loop then does the
    // rest.
    if (((eight - kOnes * 14) & ~eight & kHighBits) != 0) break;  // a byte below 14
  }
  for (; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') return i;
  }
  return std::string_view::npos;
}

}  // namespace

// Starting at the end state keeps next() from calling fill(), which has no descriptor here. The
// text is only viewed, so the caller's bytes must outlive the source.
TextLineSource::TextLineSource(std::string_view bytes)
    : text_(bytes), atEnd_(true), total_(bytes.size()) {}

TextLineSource::TextLineSource(const std::filesystem::path& path) {
  atEnd_ = true;
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    fail(describeFailure("Cannot open", path, errno));
    return;
  }
  struct stat info {};
  if (::fstat(fd_, &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      fail(describeFailure("Cannot read", path, EISDIR));
      return;
    }
    // A snapshot for progress, left at 0 when fstat fails; it does not steer the reading.
    total_ = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  }
  atEnd_ = false;
}

TextLineSource::~TextLineSource() {
  if (fd_ >= 0) ::close(fd_);
}

// Returns false so that callers can report and leave in one statement. The error must not be
// empty, since failed() tests just that; dropping text_ keeps a partial line from being handed
// out.
bool TextLineSource::fail(std::string error) {
  error_ = std::move(error);
  atEnd_ = true;
  text_ = {};
  return false;
}

// Moves the unread bytes to the front of the buffer and reads one more block behind them.
bool TextLineSource::fill() {
  const std::size_t unread = text_.size();
  // The move must come before the resize, which may relocate the buffer or cut off the bytes text_
  // still views. From here until text_ is set again, only buffer_ is valid, and lines handed out
  // earlier are not.
  if (unread > 0 && text_.data() != buffer_.data()) {
    std::memmove(buffer_.data(), text_.data(), unread);
  }
  buffer_.resize(unread + kReadBlockBytes);
  ssize_t count = 0;
  do {
    count = ::read(fd_, buffer_.data() + unread, kReadBlockBytes);
  } while (count < 0 && errno == EINTR);
  if (count < 0) {
    return fail(std::string("Cannot read the file: ") +
                std::error_code(errno, std::generic_category()).message());
  }
  buffer_.resize(unread + static_cast<std::size_t>(count));
  // Only a read of zero bytes marks the end; a short read does not. The handler below is called
  // for that last empty read as well.
  if (count == 0) atEnd_ = true;
  text_ = std::string_view(buffer_);
  if (blockRead_) blockRead_();
  return true;
}

bool TextLineSource::next(std::string_view& line) {
  std::size_t searchFrom = 0;
  for (;;) {
    if (failed()) return false;
    const std::size_t end = lineEndFrom(text_, searchFrom);
    // A CR that ends the bytes held may be the first half of a CR LF.
    const bool crAtEdge = end != std::string_view::npos && text_[end] == '\r' &&
                          end + 1 == text_.size() && !atEnd_;
    const std::size_t length = end == std::string_view::npos ? text_.size() : end;
    // Checked for unfinished lines too, before more is read, which bounds the buffer to about one
    // longest line plus one block. A line of exactly 1048576 bytes is accepted.
    if (length > kMaxTextLineBytes) {
      return fail("A line of the file is longer than " +
                  std::to_string(kMaxTextLineBytes >> 20) + " MB.");
    }
    if (end != std::string_view::npos && !crAtEdge) {
      line = text_.substr(0, end);
      const bool crlf = text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n';
      const std::size_t used = end + (crlf ? 2 : 1);
      text_.remove_prefix(used);
      consumed_ += used;
      return true;
    }
    // What is left is a last line without a line end. Emptying text_ makes the following call
    // return false.
    if (atEnd_) {
      if (text_.empty()) return false;
      line = text_;
      consumed_ += text_.size();
      text_ = {};
      return true;
    }
    // Bytes already searched are not searched again. For a CR at the edge, length is its own
    // index: with "ab\r" held and "\n" read next, the search resumes at 2, finds the pair and
    // consumes 4 bytes.
    searchFrom = length;
    if (!fill()) return false;
  }
}

std::vector<std::string> splitTextLines(std::string_view bytes) {
  const std::vector<std::string_view> views = splitTextLineViews(bytes);
  return std::vector<std::string>(views.begin(), views.end());
}

bool readTextLines(const std::filesystem::path& path, std::vector<std::string>& lines,
                   std::string* error) {
  std::string bytes;
  if (!readFileBytes(path, bytes, error)) return false;
  std::vector<std::string> read = splitTextLines(bytes);
  // Converting after the split is sound because CR and LF are the same bytes in both encodings.
  for (auto& line : read) line = cp1252ToUtf8(line);
  lines = std::move(read);
  return true;
}

// The lines "a" and "b" give "a\r\nb\r\n", which splitTextLines turns back into the same two; no
// lines give an empty file.
std::string textFileBytes(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& line : lines) {
    bytes += utf8ToCp1252(line);
    bytes += "\r\n";
  }
  return bytes;
}

bool writeTextLines(const std::filesystem::path& path, const std::vector<std::string>& lines,
                    std::string* error) {
  return writeFileSafely(path, textFileBytes(lines), error);
}

}  // namespace farnolia
