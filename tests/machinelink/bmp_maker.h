#pragma once

// Builds BMP files in memory for the picture tests: a 40-byte info header, the palette, and the
// rows bottom-up, each padded to 4 bytes.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace farnolia {

// Stored value of pixel x of row r (r from the bottom): palette index, grey byte, or for
// 24 bits the grey level written to blue, green and red.
using BmpPixels = std::function<std::uint8_t(int x, int r)>;

inline void putLe(std::string& bytes, std::size_t at, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// paletteRed: red of each palette entry (green and blue get the same); a grey ramp beyond it.
inline std::string makeBmp(int width, int height, int bitCount,
                           const BmpPixels& value = [](int, int) { return std::uint8_t{0}; },
                           const std::vector<std::uint8_t>& paletteRed = {}) {
  const struct {
    int width, height, bitCount;
    const BmpPixels& value;
    const std::vector<std::uint8_t>& paletteRed;
  } spec{width, height, bitCount, value, paletteRed};
  const int entries = spec.bitCount < 24 ? 1 << spec.bitCount : 0;
  const std::size_t stride =
      (static_cast<std::size_t>(spec.width) * spec.bitCount + 31) / 32 * 4;
  const std::size_t offset = 54 + 4 * static_cast<std::size_t>(entries);
  std::string bytes(offset + stride * static_cast<std::size_t>(spec.height), '\0');
  bytes[0] = 'B';
  bytes[1] = 'M';
  putLe(bytes, 2, static_cast<std::uint32_t>(bytes.size()), 4);
  putLe(bytes, 10, static_cast<std::uint32_t>(offset), 4);
  putLe(bytes, 14, 40, 4);
  putLe(bytes, 18, static_cast<std::uint32_t>(spec.width), 4);
  putLe(bytes, 22, static_cast<std::uint32_t>(spec.height), 4);
  putLe(bytes, 26, 1, 2);
  putLe(bytes, 28, static_cast<std::uint32_t>(spec.bitCount), 2);
  putLe(bytes, 34, static_cast<std::uint32_t>(stride * spec.height), 4);
  for (int i = 0; i < entries; ++i) {
    const std::uint8_t red = i < static_cast<int>(spec.paletteRed.size())
                                 ? spec.paletteRed[i]
                                 : static_cast<std::uint8_t>(i * 255 / (entries - 1));
    for (int c = 0; c < 3; ++c) bytes[54 + 4 * i + c] = static_cast<char>(red);
  }
  for (int r = 0; r < spec.height && stride > 0; ++r) {
    char* row = bytes.data() + offset + r * stride;
    for (int x = 0; x < spec.width; ++x) {
      const std::uint8_t v = spec.value(x, r);
      switch (spec.bitCount) {
        case 24:
          row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = static_cast<char>(v);
          break;
        case 8:
          row[x] = static_cast<char>(v);
          break;
        case 4:
          row[x / 2] = static_cast<char>(row[x / 2] | (x % 2 == 0 ? (v & 15) << 4 : v & 15));
          break;
        case 1:
          row[x / 8] = static_cast<char>(row[x / 8] | ((v & 1) << (7 - x % 8)));
          break;
        default:
          break;
      }
    }
  }
  return bytes;
}

}  // namespace farnolia
