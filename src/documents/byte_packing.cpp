/*
 * Stores and loads little-endian whole numbers at a moving position, checking the full span before
 * any byte or the position is touched.
 */
#include "documents/byte_packing.h"

#include <string>

#include "common/rounding.h"

namespace farnolia {

namespace {

void checkSpan(std::size_t size, std::int32_t position, std::int16_t width) {
  // Summed in 64 bits, so a position near the 32-bit limit cannot wrap round and pass the test.
  const std::int64_t end = static_cast<std::int64_t>(position) + (width > 0 ? width : 0);
  if (position < 0 || end > static_cast<std::int64_t>(size)) {
    throw BytePositionOutOfRange("byte position " + std::to_string(position) + " (+" +
                                 std::to_string(width) + ") is outside 0 to " +
                                 std::to_string(static_cast<std::int64_t>(size) - 1));
  }
}

}  // namespace

std::int32_t packBytes(std::span<std::uint8_t> bytes, std::int32_t value, std::int16_t width,
                       std::int32_t& position) {
  checkSpan(bytes.size(), position, width);
  for (std::int16_t i = 0; i < width; ++i) {
    bytes[static_cast<std::size_t>(position)] = static_cast<std::uint8_t>(value & 255);
    ++position;
    // Division cuts toward zero, unlike a shift: -1 in two bytes is stored as 255, then 0.
    value /= 256;
  }
  return position;
}

std::int32_t unpackBytes(std::span<const std::uint8_t> bytes, std::int32_t& position,
                         std::int16_t width) {
  checkSpan(bytes.size(), position, width);
  std::uint64_t sum = 0;
  for (std::int16_t k = width - 1; k >= 0; --k) {
    // Runs from the highest byte down: 44, 1 gives 1, then 1 * 256 + 44 = 300.
    sum = sum * 256 + bytes[static_cast<std::size_t>(position + k)];
    // Tested at each step, so sum never nears the 64-bit limit, and high zero bytes pass at any
    // width.
    if (sum >= 2147483648ULL) {
      throw NumberOverflow("a stored value of " + std::to_string(width) +
                           " bytes is 2147483648 or more");
    }
  }
  position += width;
  return static_cast<std::int32_t>(sum);
}

}  // namespace farnolia
