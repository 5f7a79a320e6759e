#pragma once

// The pattern-with-header file (.tpx): a plain header length, the header text and the body
// length, then, enciphered as one run, the header's check byte and sum, a random coordinate
// offset and one 38-byte record per segment of the current layer (line type, the eight
// coordinates plus the offset in drawing order Vx1 Vy1 Hx1 Hy1 Hx2 Hy2 Vx2 Vy2, colour).
// All whole numbers stand least significant byte first.
//
// The image is built and parsed in one shared byte buffer. Reading checks every length against
// the bytes read and parses into a staging list: a file that is not valid is refused with a
// message and leaves the pattern as it was.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace farnolia {

inline constexpr std::int32_t kTpxBufferSize = 1000001;  // positions 0 .. 1,000,000
inline constexpr std::int32_t kTpxRecordSize = 38;
// The random part of the coordinate offset is drawn from 0 to this bound - 1.
inline constexpr std::int32_t kTpxOffsetBound = 100000;

// The image of the last file built or read.
std::span<std::uint8_t> tpxBuffer();
// The coordinate offset of the last image built or read.
extern std::int32_t tpxOffset;

// Where the offset's random part comes from (any whole number; it is taken modulo the bound).
// Null restores the clock-seeded default; tests install fixed draws.
void setTpxRandomSource(std::function<std::int32_t()> draw);

// The current layer's body length (38 x its count); sets tpxOffset from the smallest
// coordinate and a fresh random draw. Throws NumberOverflow when a coordinate cannot be held.
std::int32_t computeTpxOffset();

// Builds the image of the current layer with the header into the buffer and returns its
// length. Throws NumberOverflow for a header character without a single-byte code or a value
// that cannot be held, BytePositionOutOfRange when the image does not fit the buffer.
std::int32_t buildTpxImage(const std::string& header);

// Shows the header dialog (its Copyright field prefilled with the pattern's notes); -1 when it
// was cancelled, else buildTpxImage(patternHeaderText).
std::int32_t buildTpxBytes();

// Writes bytes 0 .. length - 1 of the buffer as the whole file (through a temp file). False
// when the path is empty or "CANCEL" or the write failed.
bool writeTpxBytes(const std::string& path, std::int32_t length);

// Asks for the header, builds and writes the file with its thumbnail (writePatternFiles); a
// failure is reported with a message and leaves no partial file. True when the file was
// written. The caller has already made the overwrite check.
bool writeTpxFile(const std::string& path);

// Decides, from a valid file's header, whether its pattern may be taken.
using TpxHeaderCheck = std::function<bool(const std::string& header)>;

// Reads the file into the current layer and its header into patternHeaderText: 1 when read,
// 0 when the file is missing (nothing changes), not valid (a message, nothing changes) or its
// header was declined by the check (nothing changes).
std::int16_t readTpxFile(const std::string& path, const TpxHeaderCheck& acceptHeader = nullptr);

enum class TpxParse { Read, Invalid, Declined };

// Checks and parses bytes 0 .. length - 1 of the buffer into the current layer and
// patternHeaderText. Unless Read, nothing changed; for Invalid the problem says what is wrong.
TpxParse parseTpxBytes(std::int32_t length, std::string& problem,
                       const TpxHeaderCheck& acceptHeader = nullptr);

}  // namespace farnolia
