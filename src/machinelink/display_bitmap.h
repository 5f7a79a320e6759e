#pragma once

// The display board's picture: a BMP file read into a grid of darkness bytes (0 white, 255
// black) and cut into the "DG" blocks the display board takes. Path-free: bytes in, blocks
// out; the link writes the blocks (display_commands).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace farnolia {

// A picture as read: darkness of every pixel in the file's order (rows from the bottom up,
// each row left to right).
struct DisplayPicture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> darkness;  // width x height bytes
};

// Largest width and height taken.
constexpr std::int32_t kMaxBitmapSide = 4096;

// Reads an uncompressed Windows BMP (a 40-byte info header or one of its longer forms of 52,
// 56, 108 or 124 bytes, one plane, 1, 4, 8 or 24 bits per pixel, rows stored bottom-up or
// top-down). Every field is checked before use; a file that is not such a picture is refused
// with the reason, and how to save a picture that is read, in `error` and nothing read.
bool decodeDisplayBitmap(std::span<const std::uint8_t> file, DisplayPicture& picture,
                         std::string& error);

// Darkness of pixel `x` of a stored row: 24 bits the mean of blue, green and red; 1, 4 and 8
// bits the grey level (luminance) of the palette entry, the high nibble / most significant bit
// first, so a grey palette gives its own levels. `palette` holds 4 bytes per entry (blue,
// green, red, reserved); an entry outside it, or a pixel outside the row, counts as white.
std::uint8_t pixelDarkness(int bitCount, std::span<const std::uint8_t> row, std::int64_t x,
                           std::span<const std::uint8_t> palette);

// The picture as blocks for the display board, each "DG", first and last display row, first
// and last column unit (3 pixels each), then the rows top first. The grid is at most 129
// columns (the width rounded up to a multiple of 3, wider pictures cut) by 128 rows (the
// bottom rows of a taller picture); the source's pixel count chooses one to four blocks.
std::vector<std::string> displayBitmapBlocks(const DisplayPicture& picture, int firstRow,
                                             int firstColumn);

// The display's size in pixels.
constexpr int kDisplayColumns = 129;
constexpr int kDisplayRows = 128;
// Column unit of the display's left edge.
constexpr int kFirstColumnUnit = 21;

}  // namespace farnolia
