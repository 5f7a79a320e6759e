#include "common/text_file.h"

#include <algorithm>

#include <array>
#include <cstdint>
#include <cerrno>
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
  return byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : byte;
}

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

constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one UTF-8 sequence at text[pos]; advances pos past it, or by one byte when the
// bytes there are no valid sequence (then returns kInvalid).
char32_t decodeUtf8(std::string_view text, size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  int length = 0;
  char32_t code = 0;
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
  if (pos + static_cast<size_t>(length) > text.size()) {
    ++pos;
    return kInvalid;
  }
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[pos + static_cast<size_t>(i)]);
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return kInvalid;
    }
    code = (code << 6) | (next & 0x3F);
  }
  if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    ++pos;
    return kInvalid;
  }
  pos += static_cast<size_t>(length);
  return code;
}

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
  text.reserve(bytes.size());
  for (char byte : bytes) appendUtf8(text, codePointOfByte(static_cast<unsigned char>(byte)));
  return text;
}

std::string utf8ToCp1252(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const char32_t code = decodeUtf8(text, pos);
    bytes += code == kInvalid ? '?' : byteOfCodePoint(code);
  }
  return bytes;
}

bool readFileBytes(const std::filesystem::path& path, std::string& bytes, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = describeFailure("Cannot open", path, errno);
    return false;
  }
  struct stat info {};
  const bool known = ::fstat(fd, &info) == 0;
  if (known && S_ISDIR(info.st_mode)) {
    ::close(fd);
    if (error) *error = describeFailure("Cannot read", path, EISDIR);
    return false;
  }
  bytes.clear();
  if (known && info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count > 0) {
      bytes.append(buffer, static_cast<size_t>(count));
    } else if (count == 0) {
      break;
    } else if (errno != EINTR) {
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
  lines.reserve(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    const bool crlf = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
    start = end + (crlf ? 2 : 1);
  }
  return lines;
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
  for (auto& line : read) line = cp1252ToUtf8(line);
  lines = std::move(read);
  return true;
}

bool writeTextLines(const std::filesystem::path& path, const std::vector<std::string>& lines,
                    std::string* error) {
  std::string bytes;
  for (const auto& line : lines) {
    bytes += utf8ToCp1252(line);
    bytes += "\r\n";
  }
  return writeFileSafely(path, bytes, error);
}

}  // namespace farnolia
