#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace farnolia {

// Text files are single-byte Windows-1252 on disk and UTF-8 in memory.

// Every byte maps to one character; the five bytes 1252 leaves unassigned (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the control characters of the same code, so any file survives a round
// trip.
std::string cp1252ToUtf8(std::string_view bytes);

// Characters 1252 cannot hold, and bytes that are not valid UTF-8, become '?'.
std::string utf8ToCp1252(std::string_view text);
// The same, converting the text in its own memory.
std::string utf8ToCp1252InPlace(std::string&& text);

// Splits bytes into lines at CR LF, LF or CR. A line end closes a line: it does not open a new
// one, so "a\r\nb\r\n" and "a\r\nb" both give two lines and an empty text gives none;
// "a\r\n\r\n" gives "a" and one empty line.
// The whole file as it is on disk, replacing `bytes`. On failure returns false and sets *error.
bool readFileBytes(const std::filesystem::path& path, std::string& bytes,
                   std::string* error = nullptr);
// The same for a file that may hold at most maxBytes: a larger one is refused before any of it
// is read (and one that grows past it while being read is refused too), with *error saying so.
bool readFileBytes(const std::filesystem::path& path, std::string& bytes, std::uint64_t maxBytes,
                   std::string* error = nullptr);

std::vector<std::string> splitTextLines(std::string_view bytes);
// The same lines as views into `bytes`, without copying (for large files read whole).
std::vector<std::string_view> splitTextLineViews(std::string_view bytes);

// Hands out the lines of a text one at a time, split as splitTextLines splits them, either from
// bytes in memory or from a file read in blocks: reading costs one block and the longest line,
// however large the file. A line longer than kMaxTextLineBytes ends the reading as a failure,
// from memory as from a file, so both refuse the same texts.
class TextLineSource {
 public:
  static constexpr std::size_t kMaxTextLineBytes = std::size_t{1} << 20;

  explicit TextLineSource(std::string_view bytes);
  // Opens the file; on failure the source is failed() and gives no lines.
  explicit TextLineSource(const std::filesystem::path& path);
  ~TextLineSource();
  TextLineSource(const TextLineSource&) = delete;
  TextLineSource& operator=(const TextLineSource&) = delete;

  // The next line (without its line end), valid until the next call; false at the end of the
  // text or on a failure.
  bool next(std::string_view& line);
  bool failed() const { return !error_.empty(); }
  // Why the reading failed ("" when it did not).
  const std::string& error() const { return error_; }
  // The bytes consumed so far and the size of the whole text (for progress).
  std::uint64_t bytesConsumed() const { return consumed_; }
  std::uint64_t totalBytes() const { return total_; }
  // Called after every block read from a file (not for bytes in memory).
  void onBlockRead(std::function<void()> handler) { blockRead_ = std::move(handler); }

 private:
  bool fill();
  bool fail(std::string error);

  std::string_view text_;  // the unread bytes held: a view of the memory, or of buffer_
  std::string buffer_;
  int fd_ = -1;
  bool atEnd_ = false;  // no more bytes beyond text_
  std::uint64_t consumed_ = 0;
  std::uint64_t total_ = 0;
  std::string error_;
  std::function<void()> blockRead_;
};

// Reads a whole text file into UTF-8 lines (split as splitTextLines does). On failure returns
// false, leaves `lines` unchanged and sets *error.
bool readTextLines(const std::filesystem::path& path, std::vector<std::string>& lines,
                   std::string* error = nullptr);

// The bytes of a text file of the lines: Windows-1252, each line followed by CR LF.
std::string textFileBytes(const std::vector<std::string>& lines);

// Writes the lines in Windows-1252, each followed by CR LF, through writeFileSafely. A line's
// text is written as it is, including any line break inside it. On failure returns false, sets
// *error and leaves the old file as it was.
bool writeTextLines(const std::filesystem::path& path, const std::vector<std::string>& lines,
                    std::string* error = nullptr);

}  // namespace farnolia
