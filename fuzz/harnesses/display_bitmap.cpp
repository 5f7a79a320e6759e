// The display board's picture reader: any bytes either give a picture whose blocks fit the
// display, or are refused with a reason and leave the picture as it was.

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "machinelink/display_bitmap.h"

using namespace farnolia;

namespace {

// Aborting, rather than returning, makes the fuzzer keep the input as a crash.
void fail(const char* what) {
  std::fprintf(stderr, "display bitmap: %s\n", what);
  std::abort();
}

// Width and height go in as well as the dots, so 3 by 1 and 1 by 3 pictures with equal dots still
// differ.
std::string pictureState(const DisplayPicture& picture) {
  std::string state;
  fuzz::appendBytes(state, picture.width);
  fuzz::appendBytes(state, picture.height);
  state.append(picture.darkness.begin(), picture.darkness.end());
  return state;
}

void checkBlocks(const DisplayPicture& picture) {
  // Rows count from 1, and each block must start right after the one before: after rows 1 to 8 the
  // next starts at 9.
  int nextRow = 1;
  for (const std::string& block : displayBitmapBlocks(picture, 1, 1)) {
    // The size test comes first, as bytes 2 to 5 are read below.
    if (block.size() < 6 || block.compare(0, 2, "DG") != 0) fail("block without its header");
    const int first = static_cast<unsigned char>(block[2]);
    const int last = static_cast<unsigned char>(block[3]);
    // The last two header bytes count columns in threes, both ends included: equal bytes give 3
    // columns, so a one-row block is 6 + 1 * 3 = 9 bytes.
    const int columns =
        3 * (static_cast<unsigned char>(block[5]) - static_cast<unsigned char>(block[4]) + 1);
    if (first != nextRow || last < first || last > kDisplayRows) fail("rows out of order");
    // This must precede the size check, where a negative column count would turn into a huge
    // unsigned number.
    if (columns < 3 || columns > kDisplayColumns) fail("columns outside the display");
    if (block.size() != 6 + static_cast<std::size_t>(last - first + 1) * columns) {
      fail("block size does not match its header");
    }
    nextRow = last + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DisplayPicture picture;
  picture.width = 3;
  picture.height = 1;
  // Three dots match 3 by 1, so even a partial write by a refused input shows against a valid
  // picture.
  picture.darkness = {1, 2, 3};
  const std::string before = pictureState(picture);
  std::string error;
  if (!decodeDisplayBitmap(std::span<const std::uint8_t>(data, size), picture, error)) {
    if (error.empty()) fail("refused without a reason");
    fuzz::requireUnchanged("the picture", before, pictureState(picture));
    return 0;
  }
  if (picture.darkness.size() != static_cast<std::size_t>(picture.width) * picture.height) {
    fail("darkness does not match the size");
  }
  checkBlocks(picture);
  return 0;
}
