/*
 * Turns the current layer and a header text into a file image and back, all through one static
 * byte buffer. Saving runs from the header dialog through buildTpxImage, which draws a fresh
 * offset, packs the fields and enciphers the tail, to a writer that takes the returned number of
 * bytes from the buffer. Reading fills the same buffer, checks and stages the content, asks the
 * header check, and only then changes the header text, the offset and the segments. Since building
 * and reading overwrite each other's bytes, an image must be used before the next one is made.
 */
#include "documents/tpx_file.h"

#include <array>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "common/rounding.h"
#include "common/safe_write.h"
#include "common/text_file.h"
#include "documents/byte_packing.h"
#include "documents/copyright_notes.h"
#include "documents/file_access.h"
#include "documents/pattern_header.h"
#include "documents/rotor_cipher.h"
#include "documents/thumbnails.h"
#include "pattern/helpers.h"
#include "pattern/segment_store.h"
#include "quilt/pattern_points.h"
#include "shell/file_helpers.h"

namespace farnolia {

std::int32_t tpxOffset = 0;

namespace {

constexpr std::int32_t kFixedBytes = 17;  // both lengths, check byte, sum, offset

std::array<std::uint8_t, kTpxBufferSize>& buffer() {
  static std::array<std::uint8_t, kTpxBufferSize> bytes{};
  return bytes;
}

// Empty until setTpxRandomSource installs a function; offsetDraw then falls back on
// clockSeededDraw.
std::function<std::int32_t()>& randomSource() {
  static std::function<std::int32_t()> source;
  return source;
}

// The generator is seeded once, at the first call, and later calls continue its sequence.
std::int32_t clockSeededDraw() {
  static std::mt19937 generator(static_cast<std::uint32_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count()));
  return static_cast<std::int32_t>(generator() % kTpxOffsetBound);
}

std::int32_t offsetDraw() {
  const std::int32_t draw = randomSource() ? randomSource()() : clockSeededDraw();
  // The second modulo brings negative draws into range: -3 becomes 99997, and 250000 becomes
  // 50000.
  return ((draw % kTpxOffsetBound) + kTpxOffsetBound) % kTpxOffsetBound;
}

std::int32_t layerCount() { return segmentCounts[currentBuffer]; }

std::int32_t storedCoordinate(float coordinate) {
  // The sum is made in double because a float holds each whole number exactly only up to
  // 16,777,216.
  return toInt32(static_cast<double>(coordinate) + tpxOffset);
}

std::int32_t packInt(std::int32_t value, std::int16_t width, std::int32_t& position) {
  return packBytes(tpxBuffer(), value, width, position);
}

std::int32_t unpackInt(std::int32_t& position, std::int16_t width, std::int32_t length) {
  // The view stops at the bytes read, so what an earlier, longer image left behind them is not
  // taken for part of this file.
  return unpackBytes(tpxBuffer().first(static_cast<std::size_t>(length)), position, width);
}

// Starts from a new tpxRotor() and goes forward through the run. decipheredSpan must keep the same
// start and order, or the bytes would no longer match if the cipher changes from byte to byte.
void encipherSpan(std::int32_t start, std::int32_t count) {
  cRotor cipher = tpxRotor();
  auto bytes = tpxBuffer();
  for (std::int32_t i = start; i < start + count; ++i) {
    bytes[static_cast<std::size_t>(i)] = cipher.encryptVal(bytes[static_cast<std::size_t>(i)]);
  }
}

// Deciphers into a separate list, so the buffer keeps the image as it was read.
std::vector<std::uint8_t> decipheredSpan(std::int32_t start, std::int32_t count) {
  cRotor cipher = tpxRotor();
  std::vector<std::uint8_t> plain(static_cast<std::size_t>(count));
  auto bytes = tpxBuffer();
  for (std::int32_t i = 0; i < count; ++i) {
    plain[static_cast<std::size_t>(i)] =
        cipher.decryptVal(bytes[static_cast<std::size_t>(start + i)]);
  }
  return plain;
}

// The header as single bytes; a character without a single-byte code cannot be stored.
std::string headerBytes(const std::string& header) {
  const std::string bytes = utf8ToCp1252(header);
  // Converting back shows whether a character was lost or replaced on the way, since the text then
  // differs from the original.
  if (cp1252ToUtf8(bytes) != header) {
    throw NumberOverflow("the header holds a character that has no single-byte code");
  }
  return bytes;
}

std::int32_t readFileIntoBuffer(const std::string& path, std::string& problem) {
  std::ifstream file(nativePath(path), std::ios::binary);
  if (!file) {
    problem = "The file cannot be opened.";
    return -1;
  }
  auto bytes = tpxBuffer();
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const std::int32_t taken = static_cast<std::int32_t>(file.gcount());
  // A file shorter than the buffer sets the end and fail flags, which is the normal case, so only
  // the bad flag counts as a read error.
  if (file.bad()) {
    problem = "The file cannot be read.";
    return -1;
  }
  // A full buffer alone is no error: a file of exactly 1,000,001 bytes is accepted, and one more
  // byte makes peek find something.
  if (taken == kTpxBufferSize && file.peek() != std::char_traits<char>::eof()) {
    problem = "The file is longer than a pattern file can be.";
    return -1;
  }
  return taken;
}

struct StagedRecord {
  std::int32_t linetype = 0;
  std::array<float, 8> points{};  // record order
  std::int32_t colour = 0;
};

}  // namespace

std::span<std::uint8_t> tpxBuffer() { return buffer(); }

void setTpxRandomSource(std::function<std::int32_t()> draw) { randomSource() = std::move(draw); }

// The offset is the draw plus the size of the rounded smallest coordinate plus 1, which keeps the
// stored coordinates from going negative. With a smallest coordinate of -12.4 and a draw of 500 it
// is 500 + 12 + 1 = 513, and that coordinate becomes 500.6 before conversion. An empty layer keeps
// the starting 10,000,000.
std::int32_t computeTpxOffset() {
  double m = 10000000;
  for (std::int32_t k = 0; k < layerCount(); ++k) {
    const Segment& s = patternSegments(currentBuffer, k);
    for (const float c : {s.Vx1, s.Vx2, s.Hx1, s.Hx2, s.Vy1, s.Vy2, s.Hy1, s.Hy2}) {
      if (c < m) m = roundHalfEven(c);
    }
  }
  const double offset = offsetDraw() + std::fabs(m) + 1;
  tpxOffset = toInt32(offset);
  return kTpxRecordSize * layerCount();
}

std::int32_t buildTpxImage(const std::string& header) {
  // Converted first, so a header that cannot be stored throws before a new offset is drawn.
  const std::string bytes = headerBytes(header);
  std::uint8_t check = 0;
  std::int64_t sum = 0;
  for (const char c : bytes) {
    // The check byte is the exclusive or of the header bytes and the sum their total: "AB" gives 3
    // and 131. The cast makes a byte above 127 count as positive.
    check ^= static_cast<std::uint8_t>(c);
    sum += static_cast<std::uint8_t>(c);
  }
  // Must come before any coordinate is packed, because storedCoordinate adds the tpxOffset set
  // here.
  const std::int32_t bodyLength = computeTpxOffset();
  const auto length = static_cast<std::int32_t>(bytes.size());
  // Tested before the first byte is packed, so a pattern that is too large leaves the buffer as it
  // was. A 3-byte header and two segments need 17 + 3 + 76 = 96 bytes.
  if (static_cast<std::int64_t>(kFixedBytes) + length + bodyLength > kTpxBufferSize) {
    throw BytePositionOutOfRange("the pattern is too large for a pattern file with a header");
  }
  std::int32_t position = 0;
  packInt(length, 4, position);
  for (const char c : bytes) packInt(static_cast<std::uint8_t>(c), 1, position);
  packInt(bodyLength, 4, position);
  // The lengths and the header before this point stay plain, as the reader needs both lengths to
  // find the enciphered run and its end.
  const std::int32_t spanStart = position;
  packInt(check, 1, position);
  packInt(static_cast<std::int32_t>(sum), 4, position);
  packInt(tpxOffset, 4, position);
  for (std::int32_t k = 0; k < layerCount(); ++k) {
    const Segment& s = patternSegments(currentBuffer, k);
    packInt(s.linetype, 2, position);
    for (const float c : {s.Vx1, s.Vy1, s.Hx1, s.Hy1, s.Hx2, s.Hy2, s.Vx2, s.Vy2}) {
      packInt(storedCoordinate(c), 4, position);
    }
    packInt(s.getColor(0), 4, position);
  }
  // The 9 bytes are the check byte, the sum and the offset. With a 3-byte header and two segments
  // the run starts at 11 and covers 85 bytes, up to the image's end at 96.
  encipherSpan(spanStart, bodyLength + 9);
  return position;
}

std::int32_t buildTpxBytes() {
  showPatternHeaderDialog(exportableCopyrightText());
  // A cancelled dialog is told by this marker in the header text; the buffer has not been touched
  // yet.
  if (patternHeaderText == kHeaderAborted) return -1;
  return buildTpxImage(patternHeaderText);
}

bool writeTpxBytes(const std::string& path, std::int32_t length) {
  if (checkDialogResult(path) == dialogCancelAnswer) return false;
  const auto bytes = tpxBuffer();
  std::string error;
  if (writeFileSafely(nativePath(path),
                      std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                       static_cast<std::size_t>(length)),
                      &error)) {
    return true;
  }
  warnUser("Save Pattern", "The pattern file " + path + " could not be written: " + error);
  return false;
}

bool writeTpxFile(const std::string& path) {
  std::int32_t length = 0;
  // The build throws for a header or value that cannot be stored and for an image that is too
  // large; these end here as a message, before any file is written.
  try {
    length = buildTpxBytes();
  } catch (const std::exception& e) {
    warnUser("Save Pattern",
             std::string("The pattern cannot be saved with a header: ") + e.what());
    return false;
  }
  if (length < 0 || checkDialogResult(path) == dialogCancelAnswer) return false;
  const auto bytes = tpxBuffer();
  // The view points into the shared buffer. writePatternFiles stages these bytes before it has the
  // preview drawn, so they are no longer needed should that reading reuse the buffer.
  return writePatternFiles(path,
                           std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<std::size_t>(length)),
                           "Save Pattern");
}

namespace {

// Returns the problem, or an empty string when the content is valid. After a problem the offset
// and the staged list may be partly filled, so the caller must not use them.
std::string checkAndStage(std::int32_t length, std::string& header, std::int32_t& offset,
                          std::vector<StagedRecord>& staged) {
  if (length < 8) return "The file is too short.";
  std::int32_t position = 0;
  std::int32_t headerLength = 0;
  std::int32_t bodyLength = 0;
  try {
    headerLength = unpackInt(position, 4, length);
    if (headerLength > length - 8) return "The header length reaches past the end of the file.";
    position += headerLength;
    bodyLength = unpackInt(position, 4, length);
  } catch (const std::exception&) {
    return "A length is out of range.";
  }
  // A record is 2 bytes of line type, 8 coordinates of 4 bytes and 4 bytes of colour, 38 in all.
  if (bodyLength % kTpxRecordSize != 0) return "The body length is not a multiple of 38.";
  const std::int64_t needed = std::int64_t(kFixedBytes) + headerLength + bodyLength;
  // Bytes after the needed ones are ignored: with 96 needed, a file of 100 bytes passes.
  if (needed > length) return "The file is shorter than its lengths claim.";
  const std::int32_t count = bodyLength / kTpxRecordSize;
  if (count > kMaxPatternSegments) return "The file holds more segments than a pattern can.";

  const std::int32_t spanStart = position;
  const std::vector<std::uint8_t> plain = decipheredSpan(spanStart, bodyLength + 9);
  staged.assign(static_cast<std::size_t>(count), StagedRecord{});
  try {
    std::int32_t at = 5;  // past the check byte and the header sum
    offset = unpackBytes(plain, at, 4);
    for (StagedRecord& record : staged) {
      record.linetype = unpackBytes(plain, at, 2);
      for (float& point : record.points) {
        // Taken in 64 bits because the difference of two 32-bit numbers can leave their range, as
        // -2,147,483,648 less 1 does.
        const std::int64_t difference = std::int64_t(unpackBytes(plain, at, 4)) - offset;
        if (difference < INT32_MIN || difference > INT32_MAX) {
          return "A coordinate is out of range.";
        }
        point = static_cast<float>(difference);
      }
      record.colour = unpackBytes(plain, at, 4);
    }
  } catch (const std::exception&) {
    return "A stored value is out of range.";
  }

  // The header stands plain behind its 4-byte length, so it comes from the buffer and not from the
  // deciphered list.
  const auto headerBytes = tpxBuffer().subspan(4, static_cast<std::size_t>(headerLength));
  header = cp1252ToUtf8(
      std::string_view(reinterpret_cast<const char*>(headerBytes.data()), headerBytes.size()));
  return {};
}

}  // namespace

TpxParse parseTpxBytes(std::int32_t length, std::string& problem,
                       const TpxHeaderCheck& acceptHeader) {
  std::string header;
  std::int32_t offset = 0;
  std::vector<StagedRecord> staged;
  problem = checkAndStage(length, header, offset, staged);
  if (!problem.empty()) return TpxParse::Invalid;
  // Asked before anything is stored, so declining leaves the pattern and header alone. Without a
  // check the header is accepted.
  if (acceptHeader && !acceptHeader(header)) return TpxParse::Declined;
  patternHeaderText = header;
  tpxOffset = offset;
  const auto count = static_cast<std::int32_t>(staged.size());
  for (std::int32_t k = 0; k < count; ++k) {
    const StagedRecord& r = staged[static_cast<std::size_t>(k)];
    Segment& s = patternSegments(currentBuffer, k);
    // Reset first, so that fields the file does not hold start at their defaults and keep nothing
    // of the segment that stood in this slot.
    s = Segment{};
    s.linetype = r.linetype;
    s.Vx1 = r.points[0], s.Vy1 = r.points[1], s.Hx1 = r.points[2], s.Hy1 = r.points[3];
    s.Hx2 = r.points[4], s.Hy2 = r.points[5], s.Vx2 = r.points[6], s.Vy2 = r.points[7];
    s.setColor(r.colour);
  }
  adjustSegmentCount(0);
  adjustSegmentCount(count);
  return TpxParse::Read;
}

std::int16_t readTpxFile(const std::string& path, const TpxHeaderCheck& acceptHeader) {
  if (checkFileAccess(path, 0) != 1) return 0;
  std::string problem;
  const std::int32_t length = readFileIntoBuffer(path, problem);
  TpxParse result = TpxParse::Invalid;
  // A negative length skips the parse; the result stays Invalid and the problem is the one
  // readFileIntoBuffer set.
  if (length >= 0) result = parseTpxBytes(length, problem, acceptHeader);
  if (result == TpxParse::Read) return 1;
  // A declined header gets no message here; the caller's own check made that choice.
  if (result == TpxParse::Invalid) {
    reportPatternNotRead(path, problem);
  }
  return 0;
}

}  // namespace farnolia
