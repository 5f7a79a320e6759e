/*
 * Turns a table of stitch lines into the bytes of an enciphered stitch file and saves them. The
 * writer first fills the shared flat line table, has the whole file built in memory, and asks for
 * a path only when the bytes exist, so a pattern that cannot be stored never reaches the save
 * dialog. The builder takes the coordinate offset and body length from the measuring step, packs
 * header and records, and enciphers the body last.
 */
#include "exchange/v7r_file.h"

#include <cmath>
#include <random>
#include <span>
#include <string>
#include <string_view>

#include "common/rounding.h"
#include "common/safe_write.h"
#include "documents/byte_packing.h"
#include "documents/rotor_cipher.h"
#include "exchange/stitch_export.h"
#include "pattern/flat_lines.h"
#include "pattern/helpers.h"
#include "shell/file_helpers.h"

namespace farnolia {

std::function<std::int32_t()> v7rRandomOffset = [] {
  // Seeded once, at the first call; both ends of the range can come up.
  static std::mt19937 generator{std::random_device{}()};
  return std::uniform_int_distribution<std::int32_t>(0, kV7rRandomOffsetBound)(generator);
};

namespace {

constexpr char kMagic[] = "%TPFNRP%";
constexpr std::int32_t kHeaderBytes = 14;
constexpr std::int32_t kRecordBytes = 18;
constexpr std::int32_t kLineRecord = 3;
constexpr std::int32_t kMaxBodyBytes = 32767;
constexpr const char* kV7rFilter = "|V7R File (*.V7R)|*.V7R";

// (c + offset) x 1000, halves to even; nullopt outside 0 .. 2^31 - 1.
std::optional<std::int32_t> storedValue(double c, std::int32_t offset) {
  const double value = roundHalfEven((c + offset) * 1000);
  // Written as a negated range test so that NaN is refused too, and made before the cast, which is
  // undefined for a value that does not fit.
  if (!(value >= 0 && value <= 2147483647.0)) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

void encipherV7rBody(std::span<std::uint8_t> bytes) {
  cRotor cipher = v7rRotor();
  for (std::uint8_t& b : bytes) b = cipher.encryptVal(b);
}

}  // namespace

std::optional<V7rBody> measureV7rBody(const FlatLineTable& rows, std::int32_t count,
                                      std::int32_t randomPart) {
  if (count < 0 || count > kMaxV7rStitches) return std::nullopt;
  // With count 0 this start value stays and the limit below gives nullopt.
  double offset = 10000000;
  for (std::int32_t r = 1; r <= count; ++r) {
    const FlatLine& row = rows(r);
    for (const double c : {row.x1, row.y1, row.x2, row.y2}) {
      if (!std::isfinite(c)) return std::nullopt;
      if (c < offset) offset = roundHalfEven(c);
    }
  }
  // The 1 makes up for rounding: a smallest coordinate of -3.4 rounds to -3, and with a random
  // part of 5 the offset is 9, so it is stored as 5.6 x 1000 = 5600.
  offset = randomPart + std::fabs(offset) + 1;
  if (offset > 2000000) return std::nullopt;
  // 1,819 stitches give 8 + 18 x 1819 = 32,750 bytes; one more would give 32,768, past the 16-bit
  // limit.
  return V7rBody{static_cast<std::int32_t>(offset), 8 + kRecordBytes * count};
}

std::optional<std::vector<std::uint8_t>> v7rFileBytes(const FlatLineTable& rows,
                                                      std::int32_t count,
                                                      std::int32_t randomPart) {
  const std::optional<V7rBody> body = measureV7rBody(rows, count, randomPart);
  if (!body || body->length > kMaxBodyBytes) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kHeaderBytes + body->length));
  std::copy(kMagic, kMagic + 8, bytes.begin());
  bytes[8] = 0;
  bytes[9] = 1;
  std::int32_t position = 10;
  packBytes(bytes, body->length, 4, position);
  packBytes(bytes, body->offset, 4, position);
  packBytes(bytes, count, 4, position);
  for (std::int32_t r = 1; r <= count; ++r) {
    const FlatLine& row = rows(r);
    packBytes(bytes, kLineRecord, 2, position);
    for (const double c : {row.x1, row.y1, row.x2, row.y2}) {
      const std::optional<std::int32_t> value = storedValue(c, body->offset);
      if (!value) return std::nullopt;
      packBytes(bytes, *value, 4, position);
    }
  }
  encipherV7rBody(std::span<std::uint8_t>(bytes).subspan(kHeaderBytes));
  return bytes;
}

void writeV7rStitches() {
  copyStitchesToFlatLines();
  // Checked here as well as in measureV7rBody, so that the user is told the count instead of the
  // message about distance.
  if (flatLineCount > kMaxV7rStitches) {
    warnUser("V7R Export",
             "The pattern has " + std::to_string(flatLineCount) +
                 " stitches; a V7R file holds at most 1,819. Lower the stitch density or the size "
                 "and export again. Nothing was written.");
    return;
  }
  const std::optional<std::vector<std::uint8_t>> bytes =
      v7rFileBytes(flatLines, flatLineCount, v7rRandomOffset());
  if (!bytes) {
    warnUser("V7R Export", "The stitches lie too far out for a V7R file. Nothing was written.");
    return;
  }
  const std::optional<std::string> path = askStitchExportPath(".V7R", kV7rFilter);
  if (!path) return;
  std::string error;
  const std::string_view data(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (!writeFileSafely(nativePath(*path), data, &error)) {
    warnUser("Export Failed", "The file " + *path + " could not be written: " + error);
    return;
  }
  tellStitchFileWritten(*path);
}

}  // namespace farnolia
