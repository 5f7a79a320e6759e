#include "machinelink/display_bitmap.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace farnolia {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
// The Windows info header (40 bytes) and its later forms, which add colour masks, a colour
// space and a profile behind the same first 40 bytes: over uncompressed rows of palette
// indexes or 24-bit colours the additions change nothing in what the pixels are.
constexpr std::uint32_t kReadHeaderSizes[] = {40, 52, 56, 108, 124};
// The bytes the decoder reads of the info header, up to and including colours used.
constexpr std::size_t kInfoFieldsEnd = kFileHeaderSize + 36;
constexpr std::size_t kPaletteEntrySize = 4;
constexpr const char* kHowToSave =
    " Save it as a Windows BMP with a 40-byte header, bottom-up rows and no compression, at 1, "
    "4, 8 or 24 bits per pixel.";
constexpr std::uint32_t kUncompressed = 0;
// Source pixel counts from which the picture goes in two, three and four blocks.
constexpr std::int64_t kTwoBlocksFrom = 4135;
constexpr std::int64_t kThreeBlocksFrom = 8265;
constexpr std::int64_t kFourBlocksFrom = 12392;

std::uint32_t readU32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::uint16_t readU16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::int32_t readI32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::int32_t>(readU32(bytes, at));
}

std::string compressionName(std::uint32_t compression) {
  switch (compression) {
    case 1:
      return "RLE8";
    case 2:
      return "RLE4";
    case 3:
      return "bit fields";
    default:
      return "method " + std::to_string(compression);
  }
}

// Grey level of a colour by the ITU-R BT.601 weights, rounded; a grey keeps its level exactly
// (the weights sum to 1000).
std::uint8_t lumaOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return static_cast<std::uint8_t>((299 * red + 587 * green + 114 * blue + 500) / 1000);
}

// Entries are blue, green, red and a reserved byte.
std::uint8_t paletteDarkness(std::span<const std::uint8_t> palette, unsigned entry) {
  const std::size_t at = entry * kPaletteEntrySize;
  if (at + 2 >= palette.size()) return 0;
  return static_cast<std::uint8_t>(255 - lumaOf(palette[at + 2], palette[at + 1], palette[at]));
}

bool headerSizeIsRead(std::uint32_t size) {
  return std::find(std::begin(kReadHeaderSizes), std::end(kReadHeaderSizes), size) !=
         std::end(kReadHeaderSizes);
}

std::string headerKindRefusal(std::uint32_t size) {
  const std::string kind = size == 12 || size == 64 ? " (an OS/2 bitmap)" : "";
  return "The picture has a " + std::to_string(size) + "-byte bitmap header" + kind +
         "; this program reads Windows bitmaps with a 40-, 52-, 56-, 108- or 124-byte "
         "header." + kHowToSave;
}

int blockCountFor(std::int64_t sourcePixels) {
  if (sourcePixels >= kFourBlocksFrom) return 4;
  if (sourcePixels >= kThreeBlocksFrom) return 3;
  if (sourcePixels >= kTwoBlocksFrom) return 2;
  return 1;
}

// Grid rows top first; grid row R - 1 - r holds source row r (counted from the bottom).
std::vector<std::uint8_t> displayGrid(const DisplayPicture& picture, int rows, int columns) {
  std::vector<std::uint8_t> grid(static_cast<std::size_t>(rows) * columns, 0);
  const int copied = std::min(picture.width, columns);
  for (int r = 0; r < rows; ++r) {
    const auto source = picture.darkness.begin() + static_cast<std::ptrdiff_t>(r) * picture.width;
    std::copy_n(source, copied, grid.begin() + static_cast<std::ptrdiff_t>(rows - 1 - r) * columns);
  }
  return grid;
}

std::string block(const std::vector<std::uint8_t>& grid, int columns, int firstGridRow,
                  int lastGridRow, int firstRow, int firstUnit, int lastUnit) {
  std::string bytes = "DG";
  bytes += static_cast<char>(firstRow + firstGridRow);
  bytes += static_cast<char>(firstRow + lastGridRow);
  bytes += static_cast<char>(firstUnit);
  bytes += static_cast<char>(lastUnit);
  const auto begin = grid.begin() + static_cast<std::ptrdiff_t>(firstGridRow) * columns;
  const auto end = grid.begin() + static_cast<std::ptrdiff_t>(lastGridRow + 1) * columns;
  bytes.append(begin, end);
  return bytes;
}

}  // namespace

std::uint8_t pixelDarkness(int bitCount, std::span<const std::uint8_t> row, std::int64_t x,
                           std::span<const std::uint8_t> palette) {
  if (x < 0) return 0;
  const auto at = static_cast<std::size_t>(x);
  switch (bitCount) {
    case 24: {
      if (3 * at + 2 >= row.size()) return 0;
      const int sum = row[3 * at] + row[3 * at + 1] + row[3 * at + 2];
      return static_cast<std::uint8_t>(255 - (sum + 1) / 3);  // mean rounded to nearest
    }
    case 8:
      return at < row.size() ? paletteDarkness(palette, row[at]) : 0;
    case 4: {
      if (at / 2 >= row.size()) return 0;
      const std::uint8_t byte = row[at / 2];
      return paletteDarkness(palette, at % 2 == 0 ? byte >> 4 : byte & 0x0F);
    }
    case 1: {
      if (at / 8 >= row.size()) return 0;
      return paletteDarkness(palette, (row[at / 8] >> (7 - at % 8)) & 1);
    }
    default:
      return 0;
  }
}

bool decodeDisplayBitmap(std::span<const std::uint8_t> file, DisplayPicture& picture,
                         std::string& error) {
  const auto refuse = [&error](std::string reason) {
    error = std::move(reason);
    return false;
  };
  if (file.size() < kInfoFieldsEnd) {
    return refuse("The picture file is too short to be a bitmap.");
  }
  const std::uint32_t headerSize = readU32(file, 14);
  if (!headerSizeIsRead(headerSize)) return refuse(headerKindRefusal(headerSize));
  const std::int32_t width = readI32(file, 18);
  // A negative height means the rows are stored from the top down.
  const std::int64_t storedHeight = readI32(file, 22);
  const bool topDown = storedHeight < 0;
  const std::int64_t height = topDown ? -storedHeight : storedHeight;
  if (width < 1 || width > kMaxBitmapSide || height < 1 || height > kMaxBitmapSide) {
    return refuse("The picture is " + std::to_string(width) + " x " + std::to_string(height) +
                  " pixels; pictures of 1 to " + std::to_string(kMaxBitmapSide) +
                  " pixels each way are read.");
  }
  if (readU16(file, 26) != 1) {
    return refuse("The picture has " + std::to_string(readU16(file, 26)) +
                  " colour planes; a bitmap has 1." + kHowToSave);
  }
  // RLE and bit-field pictures are not plain rows of pixels: read as such, their codes would
  // be drawn as pixels.
  if (const std::uint32_t compression = readU32(file, 30); compression != kUncompressed) {
    return refuse("The picture is compressed (" + compressionName(compression) +
                  "); only uncompressed bitmaps are read." + kHowToSave);
  }
  const int bitCount = readU16(file, 28);
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24) {
    return refuse("The picture has " + std::to_string(bitCount) +
                  " bits per pixel; only 1, 4, 8 and 24 are read." + kHowToSave);
  }
  // A short palette is allowed where the header says how many colours it holds.
  std::size_t paletteEntries = 0;
  if (bitCount < 24) {
    paletteEntries = std::size_t{1} << bitCount;
    const std::uint32_t coloursUsed = readU32(file, 46);
    if (coloursUsed > 0 && coloursUsed < paletteEntries) paletteEntries = coloursUsed;
  }
  const std::size_t paletteStart = kFileHeaderSize + headerSize;
  const std::size_t paletteEnd = paletteStart + paletteEntries * kPaletteEntrySize;
  const std::uint32_t dataOffset = readU32(file, 10);
  const std::size_t stride = (static_cast<std::size_t>(width) * bitCount + 31) / 32 * 4;
  const std::size_t dataSize = stride * static_cast<std::size_t>(height);
  if (paletteEnd > file.size() || dataOffset < paletteEnd || dataOffset > file.size() ||
      file.size() - dataOffset < dataSize) {
    return refuse("The picture file is cut short or its parts overlap.");
  }
  const std::span<const std::uint8_t> palette =
      file.subspan(paletteStart, paletteEnd - paletteStart);
  DisplayPicture read;
  read.width = width;
  read.height = static_cast<std::int32_t>(height);
  read.darkness.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (std::int64_t r = 0; r < height; ++r) {
    const std::int64_t stored = topDown ? height - 1 - r : r;
    const std::span<const std::uint8_t> row =
        file.subspan(dataOffset + static_cast<std::size_t>(stored) * stride, stride);
    std::uint8_t* out = read.darkness.data() + static_cast<std::size_t>(r) * width;
    for (std::int32_t x = 0; x < width; ++x) out[x] = pixelDarkness(bitCount, row, x, palette);
  }
  picture = std::move(read);
  return true;
}

std::vector<std::string> displayBitmapBlocks(const DisplayPicture& picture, int firstRow,
                                             int firstColumn) {
  if (picture.width < 1 || picture.height < 1 ||
      picture.darkness.size() !=
          static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) {
    return {};
  }
  const int columns =
      picture.width <= kDisplayColumns ? (picture.width + 2) / 3 * 3 : kDisplayColumns;
  const int rows = std::min(picture.height, kDisplayRows);
  const std::vector<std::uint8_t> grid = displayGrid(picture, rows, columns);
  const int firstUnit = static_cast<int>(std::lround(firstColumn / 3.0)) + kFirstColumnUnit;
  const int lastUnit = firstUnit + columns / 3 - 1;
  const int blocks =
      blockCountFor(static_cast<std::int64_t>(picture.width) * picture.height);
  // Rows per block, halves to the even number; the last block takes the rest.
  const int perBlock = static_cast<int>(std::nearbyint(static_cast<double>(rows) / blocks));
  std::vector<std::string> result;
  for (int i = 0; i < blocks; ++i) {
    const int first = i * perBlock;
    const int last = i == blocks - 1 ? rows - 1 : std::min(rows - 1, (i + 1) * perBlock - 1);
    // A short picture split by its pixel count may leave a block without rows.
    if (first > last) continue;
    result.push_back(block(grid, columns, first, last, firstRow, firstUnit, lastUnit));
  }
  return result;
}

}  // namespace farnolia
