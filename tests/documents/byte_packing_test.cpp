/*
 * Checks storing an integer as a given number of bytes, lowest byte first, and reading it back.
 * Both directions take a position that moves on by the width on success and stays where it was on
 * an error.
 */
#include "documents/byte_packing.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/rounding.h"

namespace farnolia {
namespace {

TEST(BytePacking, ValuesStandLeastSignificantByteFirstAndReadBack) {
  struct Row {
    std::int32_t value;
    std::int16_t width;
    std::vector<std::uint8_t> bytes;
    std::int32_t readBack;
  };
  // Negative values do not survive the trip: -1 gives 0xFF, then -1 / 256 is 0, so the second byte
  // is 0 and 255 is read back.
  const Row rows[] = {
      {150, 4, {150, 0, 0, 0}, 150},
      {0x01020304, 4, {4, 3, 2, 1}, 0x01020304},
      {2147483647, 4, {0xFF, 0xFF, 0xFF, 0x7F}, 2147483647},
      {65535, 2, {0xFF, 0xFF}, 65535},
      {300, 1, {44}, 44},        // only the lowest byte fits
      {-1, 2, {0xFF, 0x00}, 255}, // the quotient is cut toward zero
      {-256, 2, {0x00, 0xFF}, 0xFF00},
  };
  for (const Row& row : rows) {
    // The filler 0xEE shows any write past the width, and starting at 2 shows that the position is
    // honoured.
    std::vector<std::uint8_t> bytes(8, 0xEE);
    std::int32_t position = 2;
    EXPECT_EQ(packBytes(bytes, row.value, row.width, position), 2 + row.width);
    EXPECT_EQ(position, 2 + row.width);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 2, bytes.begin() + position), row.bytes)
        << row.value;
    EXPECT_EQ(bytes[static_cast<std::size_t>(position)], 0xEE) << "nothing beyond the width";
    position = 2;
    EXPECT_EQ(unpackBytes(bytes, position, row.width), row.readBack) << row.value;
    EXPECT_EQ(position, 2 + row.width);
  }
}

TEST(BytePacking, PositionsOutsideTheArrayAndLargeSumsAreErrors) {
  std::vector<std::uint8_t> bytes(6, 0);
  // With 6 bytes and a width of 4 the last start that fits is 2; 3 would need one byte beyond the
  // end.
  for (const std::int32_t start : {-1, 3, 6}) {
    std::int32_t position = start;
    EXPECT_THROW(packBytes(bytes, 1, 4, position), std::out_of_range) << start;
    EXPECT_THROW(unpackBytes(bytes, position, 4), std::out_of_range) << start;
    EXPECT_EQ(position, start);
  }
  EXPECT_EQ(bytes, std::vector<std::uint8_t>(6, 0)) << "a refused store changes nothing";

  // The top byte stands for 128 * 16777216 = 2147483648, one more than an int32_t holds, so
  // reading throws instead of turning negative.
  const std::vector<std::uint8_t> large = {0, 0, 0, 0x80};
  std::int32_t position = 0;
  EXPECT_THROW(unpackBytes(large, position, 4), NumberOverflow);
  EXPECT_EQ(position, 0);
}

}  // namespace
}  // namespace farnolia
