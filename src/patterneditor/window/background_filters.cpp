/*
 * Changes the colours of a picture by copying its pixels into one shared buffer, running a filter
 * over that buffer and building a new image from it. Each read resizes and overwrites the buffer,
 * so a write must follow the read of the same picture with no other read between them.
 */
#include "patterneditor/window/background_filters.h"

#include <array>
#include <cstring>

#include <QImage>

#include "common/rounding.h"
#include "pattern/helpers.h"
#include "patterneditor/window/editor_state.h"
#include "platform/picture.h"

namespace farnolia {

PixelBuffer pixelBuffer;

namespace {

template <class PixelStep>
void forEachPixel(PixelBuffer& buffer, PixelStep step) {
  for (int x = 0; x < buffer.width; ++x) {
    for (int y = 0; y < buffer.height; ++y) step(buffer.pixel(x, y));
    // The bar moves once a column, not once a pixel, which is why x is the outer loop.
    stepProgressBar(editorState.ProgressBar, x, buffer.width - 1);
  }
}

template <class Filter>
void filterPicture(Picture& picture, Filter filter) {
  readPicturePixels(picture);
  filter(pixelBuffer);
  writePicturePixels(picture);
}

}  // namespace

// A width of 5 needs 15 bytes and gets 16; a width of 4 needs 12 and gets exactly 12.
int paddedRowLength(int width) { return (3 * width + 3) / 4 * 4; }

void readPicturePixels(const Picture& picture) {
  const QImage& image = picture.image();
  PixelBuffer& buffer = pixelBuffer;
  buffer.width = image.width();
  buffer.height = image.height();
  buffer.rowLength = paddedRowLength(buffer.width);
  buffer.bytes.assign(static_cast<std::size_t>(buffer.rowLength) * buffer.height, 0);
  for (int y = 0; y < buffer.height; ++y) {
    // The cast reads four bytes a pixel, so the picture's image must be in a 32-bit format.
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(buffer.height - 1 - y));
    for (int x = 0; x < buffer.width; ++x) {
      std::uint8_t* bgr = buffer.pixel(x, y);
      bgr[0] = static_cast<std::uint8_t>(qBlue(line[x]));
      bgr[1] = static_cast<std::uint8_t>(qGreen(line[x]));
      bgr[2] = static_cast<std::uint8_t>(qRed(line[x]));
    }
  }
}

void writePicturePixels(Picture& picture) {
  PixelBuffer& buffer = pixelBuffer;
  // The buffer carries no alpha, so the new image is opaque.
  QImage image(buffer.width, buffer.height, QImage::Format_RGB32);
  for (int y = 0; y < buffer.height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(buffer.height - 1 - y));
    for (int x = 0; x < buffer.width; ++x) {
      const std::uint8_t* bgr = buffer.pixel(x, y);
      line[x] = qRgb(bgr[2], bgr[1], bgr[0]);
    }
  }
  // The scale is read before the image is replaced and set again afterwards, so that drawing
  // coordinates stay the same across the filter.
  const double left = picture.ScaleLeft, top = picture.ScaleTop;
  const double width = picture.ScaleWidth, height = picture.ScaleHeight;
  picture.setImage(image);
  picture.Scale(left, top, left + width, top + height);
}

int clampByte(int value) {
  if (value >= 256) return 255;
  if (value < 0) return 0;
  return value;
}

void grayPixels(PixelBuffer& buffer) {
  forEachPixel(buffer, [](std::uint8_t* bgr) {
    // Dividing each part before adding keeps the sum within a byte. White stays 255 (3 x 85),
    // while 100, 100, 100 becomes 99 because each third is cut to 33.
    const auto v = static_cast<std::uint8_t>(bgr[1] / 3 + bgr[2] / 3 + bgr[0] / 3);
    bgr[0] = bgr[1] = bgr[2] = v;
  });
}

void invertPixels(PixelBuffer& buffer) {
  forEachPixel(buffer, [](std::uint8_t* bgr) {
    for (int c = 2; c >= 0; --c) bgr[c] = static_cast<std::uint8_t>(255 - bgr[c]);
  });
}

void fadePixels(PixelBuffer& buffer, double level) {
  std::int32_t step = 0;
  roundInto(level, step);
  // The clamping is done once for each of the 256 byte values instead of for each pixel. With
  // level 40, 100 becomes 140 and 230 stops at 255; a negative level darkens and stops at 0.
  std::array<std::uint8_t, 256> table{};
  for (int k = 0; k < 256; ++k) {
    table[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(clampByte(k + step));
  }
  forEachPixel(buffer, [&table](std::uint8_t* bgr) {
    for (int c = 2; c >= 0; --c) bgr[c] = table[bgr[c]];
  });
}

void backgroundBlackAndWhite(Picture& picture) { filterPicture(picture, grayPixels); }

void backgroundInvert(Picture& picture) { filterPicture(picture, invertPixels); }

void backgroundFade(Picture& picture, double level) {
  filterPicture(picture, [level](PixelBuffer& buffer) { fadePixels(buffer, level); });
}

}  // namespace farnolia
