// Pictures for the display board: BMP files read into darkness and cut into "DG" blocks.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/text_file.h"
#include "machinelink/bmp_maker.h"
#include "machinelink/display_bitmap.h"

namespace farnolia {
namespace {

std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

DisplayPicture decoded(const std::string& file) {
  DisplayPicture picture;
  std::string error;
  EXPECT_TRUE(decodeDisplayBitmap(bytesOf(file), picture, error)) << error;
  return picture;
}

struct BlockHeader {
  int firstRow, lastRow, firstUnit, lastUnit;
};

BlockHeader headerOf(const std::string& block) {
  return {static_cast<std::uint8_t>(block[2]), static_cast<std::uint8_t>(block[3]),
          static_cast<std::uint8_t>(block[4]), static_cast<std::uint8_t>(block[5])};
}

TEST(DisplayBitmap, PicturesToBlocks) {
  struct Case {
    int width, height;
    std::vector<BlockHeader> headers;
  };
  const Case cases[] = {
      {60, 60, {{1, 60, 21, 40}}},
      {100, 50, {{1, 25, 21, 54}, {26, 50, 21, 54}}},
      {50, 200, {{1, 43, 21, 37}, {44, 86, 21, 37}, {87, 128, 21, 37}}},
      {129, 128, {{1, 32, 21, 63}, {33, 64, 21, 63}, {65, 96, 21, 63}, {97, 128, 21, 63}}},
      {200, 100, {{1, 25, 21, 63}, {26, 50, 21, 63}, {51, 75, 21, 63}, {76, 100, 21, 63}}},
      {131, 10, {{1, 10, 21, 63}}},
      {78, 53, {{1, 53, 21, 46}}},        // 4134 pixels: one block
      {5, 827, {{1, 64, 21, 22}, {65, 128, 21, 22}}},  // 4135 pixels: two
      {2100, 6, {{1, 2, 21, 63}, {3, 4, 21, 63}, {5, 6, 21, 63}}},  // a fourth block has no rows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    // Each pixel's grey encodes where it is, so misplaced rows or columns show.
    const DisplayPicture picture = decoded(makeBmp(
        c.width, c.height, 8, [](int x, int r) { return static_cast<std::uint8_t>(x * 7 + r); }));
    const std::vector<std::string> blocks = displayBitmapBlocks(picture, 1, 1);
    ASSERT_EQ(blocks.size(), c.headers.size());
    const int columns = c.width <= 129 ? (c.width + 2) / 3 * 3 : 129;
    const int rows = std::min(c.height, 128);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      const BlockHeader h = headerOf(blocks[i]);
      const BlockHeader want = c.headers[i];
      EXPECT_EQ(blocks[i].substr(0, 2), "DG");
      EXPECT_EQ(h.firstRow, want.firstRow) << "block " << i;
      EXPECT_EQ(h.lastRow, want.lastRow) << "block " << i;
      EXPECT_EQ(h.firstUnit, want.firstUnit) << "block " << i;
      EXPECT_EQ(h.lastUnit, want.lastUnit) << "block " << i;
      ASSERT_EQ(blocks[i].size(), 6u + static_cast<std::size_t>(h.lastRow - h.firstRow + 1) * columns);
      for (int gridRow = h.firstRow - 1; gridRow < h.lastRow; ++gridRow) {
        const int sourceRow = rows - 1 - gridRow;  // from the bottom
        for (int x = 0; x < columns; ++x) {
          const auto got = static_cast<std::uint8_t>(
              blocks[i][6 + (gridRow - h.firstRow + 1) * columns + x]);
          const std::uint8_t expected =
              x < c.width ? static_cast<std::uint8_t>(255 - static_cast<std::uint8_t>(x * 7 + sourceRow))
                          : 0;
          ASSERT_EQ(got, expected) << "grid row " << gridRow << " column " << x;
        }
      }
    }
  }
}

TEST(DisplayBitmap, DarknessByBitCount) {
  // 4 bits: 0x0F is entry 0 then entry 15; 1 bit: entry 0 black, entry 1 white, leftmost pixel
  // in the most significant bit; 8 bits: the stored byte whatever the palette says; 24 bits: the
  // mean of the three colours.
  std::vector<std::uint8_t> fourBitPalette(16, 255);
  fourBitPalette[0] = 10;
  fourBitPalette[15] = 200;
  const DisplayPicture four = decoded(makeBmp(
      2, 1, 4, [](int x, int) { return static_cast<std::uint8_t>(x == 0 ? 0 : 15); },
      fourBitPalette));
  EXPECT_EQ(four.darkness, (std::vector<std::uint8_t>{245, 55}));

  const DisplayPicture one = decoded(makeBmp(
      10, 1, 1, [](int x, int) { return static_cast<std::uint8_t>(x == 0 || x == 9); },
      {0, 255}));
  EXPECT_EQ(one.darkness, (std::vector<std::uint8_t>{0, 255, 255, 255, 255, 255, 255, 255, 255, 0}));

  const DisplayPicture eight = decoded(makeBmp(
      2, 1, 8, [](int x, int) { return static_cast<std::uint8_t>(x == 0 ? 0 : 255); },
      std::vector<std::uint8_t>(256, 77)));
  EXPECT_EQ(eight.darkness, (std::vector<std::uint8_t>{255, 0}));

  const std::uint8_t row[] = {1, 2, 4, 255, 255, 255};
  EXPECT_EQ(pixelDarkness(24, row, 0, {}), 255 - 2);  // (1 + 2 + 4) / 3 = 2.33
  EXPECT_EQ(pixelDarkness(24, row, 1, {}), 0);
  EXPECT_EQ(pixelDarkness(24, row, 2, {}), 0);  // beyond the row: white
}

TEST(DisplayBitmap, MalformedFilesAreRefused) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason = "";  // part of the refusal
  };
  const auto withField = [](std::string bytes, std::size_t at, std::uint32_t value, int size) {
    putLe(bytes, at, value, size);
    return bytes;
  };
  const std::string good = makeBmp(20, 10, 8);
  const std::string good24 = makeBmp(20, 10, 24);
  const Case cases[] = {
      {"empty", ""},
      {"headers cut", good.substr(0, 53)},
      {"width 0", withField(good, 18, 0, 4)},
      {"height 0", withField(good, 22, 0, 4)},
      {"negative height", withField(good, 22, static_cast<std::uint32_t>(-10), 4)},
      {"negative width", withField(good, 18, static_cast<std::uint32_t>(-20), 4)},
      {"100000 x 100000", withField(withField(good, 18, 100000, 4), 22, 100000, 4)},
      {"16 bits", withField(good24, 28, 16, 2)},
      {"32 bits", withField(good24, 28, 32, 2)},
      {"V5 header", withField(good, 14, 124, 4)},
      {"pixel data cut", good.substr(0, good.size() - 1)},
      {"palette cut", good.substr(0, 54 + 100)},
      {"data offset past the end", withField(good, 10, 0xFFFFFFF0u, 4)},
      {"data offset inside the palette", withField(good, 10, 60, 4)},
      // Compressed codes are never drawn as pixels.
      {"RLE8", withField(good, 30, 1, 4), "compressed (RLE8)"},
      {"RLE4", withField(makeBmp(20, 10, 4), 30, 2, 4), "compressed (RLE4)"},
      {"bit fields", withField(good24, 30, 3, 4), "compressed (bit fields)"},
      {"0 planes", withField(good, 26, 0, 2), "0 colour planes"},
      {"2 planes", withField(good, 26, 2, 2), "2 colour planes"},
  };
  for (const Case& c : cases) {
    DisplayPicture picture;
    picture.width = 7;  // untouched by a refusal
    std::string error;
    // The bytes live in a vector of their exact size, so a read past them shows under ASan.
    const std::vector<std::uint8_t> exact(c.bytes.begin(), c.bytes.end());
    EXPECT_FALSE(decodeDisplayBitmap(exact, picture, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(picture.width, 7) << c.what;
  }
}

// FNV-1a, 64 bits.
std::uint64_t digestOf(std::span<const std::uint8_t> bytes) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const std::uint8_t byte : bytes) hash = (hash ^ byte) * 0x100000001b3u;
  return hash;
}

std::uint64_t digestOf(const std::string& bytes) { return digestOf(bytesOf(bytes)); }

// Every picture the program ships goes to the display board byte for byte as it always has:
// the digests are of the blocks sent before palette entries were read by their luminance.
TEST(DisplayBitmap, ShippedPicturesGoOnTheWireUnchanged) {
  const std::filesystem::path supt = std::filesystem::path(FARNOLIA_SOURCE_DIR) / "share" / "supt";
  const std::map<std::string, std::uint64_t> golden = {
      {"auxfiles/HeadDefault.bmp", 0xf1684a674062059bu},
      {"ktPlacementPics/MULTICENTER.bmp", 0xd6ace095d8e44fceu},
      {"ktPlacementPics/MULTINONE.bmp", 0x217bc4c95afc377au},
      {"ktPlacementPics/POINTBLOCK.bmp", 0xde1165ce9810d131u},
      {"ktPlacementPics/POINTCENTER.bmp", 0x0927f4dab8235a8du},
      {"ktPlacementPics/POINTEND.bmp", 0xcac9c0d5d35df91du},
      {"ktPlacementPics/POINTSTART.bmp", 0x49ac8be26a4978c9u},
      {"ktPlacementPics/POINTsCENTER.bmp", 0x6b302c3f3ed3271fu},
      {"ktPlacementPics/POINTsEND.bmp", 0x1954d510d7171860u},
      {"ktPlacementPics/POINTsSKEW.bmp", 0x5e96e91011818180u},
      {"ktPlacementPics/POINTsSTART.bmp", 0x2802a97b7d9bd4ccu},
      {"ktPlacementPics/POINTsSTRETCH.bmp", 0x7c7e230461713beeu},
      {"ktPlacementPics/QUADCENTER.bmp", 0x11650d51a3475265u},
      {"ktPlacementPics/QUADFIT.bmp", 0xc8c9a20bd642635au},
      {"ktPlacementPics/QUADSKEW.bmp", 0xa8a0289dabd77dc5u},
      {"ktPlacementPics/RECTBLOCK.bmp", 0xc53a7544655572fdu},
      {"ktPlacementPics/RECTCENTER.bmp", 0x7e6a4c4baac0069du},
      {"ktPlacementPics/RECTFIT.bmp", 0x20c687711ad4f4bdu},
      {"ktPlacementPics/RECTSKEW.bmp", 0x9149ff1f85b51bc1u},
      {"ktPlacementPics/TRECTBLOCK.bmp", 0xd0d5096b3c21dbd1u},
      {"ktPlacementPics/TRECTCENTER.bmp", 0x8d5bf69c48d378b9u},
      {"ktPlacementPics/TRECTFIT.bmp", 0x02dc64f1bf91b9abu},
      {"ktPlacementPics/TRECTSKEW.bmp", 0x5f877506144bb835u},
  };
  std::map<std::string, std::uint64_t> sent;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(supt)) {
    std::string extension = entry.path().extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!entry.is_regular_file() || extension != ".bmp") continue;
    std::string file;
    ASSERT_TRUE(readFileBytes(entry.path(), file));
    std::string wire;
    for (const std::string& block : displayBitmapBlocks(decoded(file), 1, 1)) wire += block;
    sent[entry.path().lexically_relative(supt).generic_string()] = digestOf(wire);
  }
  EXPECT_EQ(sent, golden);
}

}  // namespace
}  // namespace farnolia
