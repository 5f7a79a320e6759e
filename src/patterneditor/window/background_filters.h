#pragma once

// Filters on the editor's background image: Gray Scale, Invert and Fade. The pixels are moved
// in one block into a bottom-up 24-bit buffer (blue, green, red per pixel; each row padded to a
// multiple of 4 bytes), changed there, and moved back.

#include <cstdint>
#include <vector>

namespace farnolia {

class Picture;

struct PixelBuffer {
  int width = 0;
  int height = 0;
  int rowLength = 0;  // 3 x width rounded up to a multiple of 4
  std::vector<std::uint8_t> bytes;

  // Blue, green, red of pixel (x, y), where row 0 is the picture's bottom line.
  std::uint8_t* pixel(int x, int y) {
    return bytes.data() + static_cast<std::size_t>(y) * rowLength + 3 * static_cast<std::size_t>(x);
  }
};

// The buffer every filter reuses.
extern PixelBuffer pixelBuffer;

int paddedRowLength(int width);
void readPicturePixels(const Picture& picture);
void writePicturePixels(Picture& picture);
int clampByte(int value);

void backgroundBlackAndWhite(Picture& picture);
void backgroundInvert(Picture& picture);
void backgroundFade(Picture& picture, double level);

// The per-pixel steps on a buffer; the progress bar follows the columns.
void grayPixels(PixelBuffer& buffer);
void invertPixels(PixelBuffer& buffer);
void fadePixels(PixelBuffer& buffer, double level);

}  // namespace farnolia
