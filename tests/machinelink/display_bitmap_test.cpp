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

// FNV-1a, 64 bits.
std::uint64_t digestOf(std::span<const std::uint8_t> bytes) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const std::uint8_t byte : bytes) hash = (hash ^ byte) * 0x100000001b3u;
  return hash;
}

std::uint64_t digestOf(const std::string& bytes) { return digestOf(bytesOf(bytes)); }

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

  // 8 bits: the palette entry, not the stored index.
  std::vector<std::uint8_t> eightBitPalette(256, 77);
  eightBitPalette[255] = 200;
  const DisplayPicture eight = decoded(makeBmp(
      2, 1, 8, [](int x, int) { return static_cast<std::uint8_t>(x == 0 ? 0 : 255); },
      eightBitPalette));
  EXPECT_EQ(eight.darkness, (std::vector<std::uint8_t>{255 - 77, 255 - 200}));

  const std::uint8_t row[] = {1, 2, 4, 255, 255, 255};
  EXPECT_EQ(pixelDarkness(24, row, 0, {}), 255 - 2);  // (1 + 2 + 4) / 3 = 2.33
  EXPECT_EQ(pixelDarkness(24, row, 1, {}), 0);
  EXPECT_EQ(pixelDarkness(24, row, 2, {}), 0);  // beyond the row: white
}

// A 32-bit little-endian field of a file.
std::uint32_t fieldOf(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// The same picture stored another way: rows top-down, or with a longer info header
// (108 bytes V4, 124 bytes V5) whose extra fields sit between the header and the palette.
std::string topDownOf(const std::string& bottomUp) {
  const std::size_t offset = fieldOf(bottomUp, 10);
  const auto height = static_cast<std::int32_t>(fieldOf(bottomUp, 22));
  const std::size_t stride = (bottomUp.size() - offset) / static_cast<std::size_t>(height);
  std::string flipped = bottomUp;
  for (std::int32_t r = 0; r < height; ++r) {
    flipped.replace(offset + r * stride, stride,
                    bottomUp.substr(offset + (height - 1 - r) * stride, stride));
  }
  putLe(flipped, 22, static_cast<std::uint32_t>(-height), 4);
  return flipped;
}

std::string withLongerHeader(const std::string& plain, std::uint32_t headerSize) {
  const std::size_t extra = headerSize - 40;
  std::string longer = plain.substr(0, 54) + std::string(extra, '\x11') + plain.substr(54);
  putLe(longer, 2, static_cast<std::uint32_t>(longer.size()), 4);
  putLe(longer, 10, static_cast<std::uint32_t>(fieldOf(plain, 10) + extra), 4);
  putLe(longer, 14, headerSize, 4);
  return longer;
}

// Colour palettes show by the luminance of each entry (BT.601 weights), so pure red is as
// dark as a grey of 76; grey entries give their own level.
TEST(DisplayBitmap, PaletteEntriesShowByTheirLuminance) {
  struct Entry {
    std::uint8_t red, green, blue, darkness;
  };
  const Entry entries[] = {
      {255, 0, 0, 255 - 76},   {0, 255, 0, 255 - 150},   {0, 0, 255, 255 - 29},
      {64, 255, 64, 255 - 176}, {255, 255, 255, 0},      {0, 0, 0, 255},
      {128, 128, 128, 127},    {1, 1, 1, 254},           {255, 255, 0, 255 - 226},
  };
  for (const int bitCount : {1, 4, 8}) {
    const int count = bitCount == 1 ? 2 : static_cast<int>(std::size(entries));
    const int width = static_cast<int>(std::size(entries));
    std::string file = makeBmp(width, 1, bitCount, [count](int x, int) {
      return static_cast<std::uint8_t>(x % count);
    });
    for (int i = 0; i < count; ++i) {
      const Entry& e = entries[i];
      putLe(file, 54 + 4 * static_cast<std::size_t>(i),
            e.blue | static_cast<std::uint32_t>(e.green) << 8 | static_cast<std::uint32_t>(e.red) << 16, 4);
    }
    const DisplayPicture picture = decoded(file);
    for (int x = 0; x < width; ++x) {
      EXPECT_EQ(picture.darkness[static_cast<std::size_t>(x)], entries[x % count].darkness)
          << bitCount << " bits, pixel " << x;
    }
  }
}

// Top-down rows and the V4 and V5 headers over plain rows read as the same picture.
TEST(DisplayBitmap, TopDownRowsAndLongerHeadersAreRead) {
  const auto value = [](int x, int r) { return static_cast<std::uint8_t>(x * 13 + r * 7); };
  for (const int bitCount : {1, 4, 8, 24}) {
    const std::string plain = makeBmp(11, 5, bitCount, value);
    const std::vector<std::uint8_t> darkness = decoded(plain).darkness;
    const std::pair<const char*, std::string> forms[] = {
        {"top-down", topDownOf(plain)},
        {"V4 header", withLongerHeader(plain, 108)},
        {"V5 header, top-down", withLongerHeader(topDownOf(plain), 124)},
    };
    for (const auto& [what, bytes] : forms) {
      const DisplayPicture picture = decoded(bytes);
      EXPECT_EQ(picture.width, 11) << what;
      EXPECT_EQ(picture.height, 5) << what;
      EXPECT_EQ(picture.darkness, darkness) << bitCount << " bits, " << what;
    }
  }
}

// The colour-palette pictures of a public BMP test suite and of an image library's tests: every
// pixel's darkness against 255 less its palette entry's luminance, as an independent decoder
// worked it out (digest and sum of the darkness bytes in the file's row order).
TEST(DisplayBitmap, RealWorldColourPalettesShowByLuminance) {
  const std::filesystem::path folder =
      std::filesystem::path(FARNOLIA_SOURCE_DIR) / ".." / "shared" / "realworld" / "bmp";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << folder << " is not there";
  struct Case {
    const char* file;
    int width, height;
    std::uint64_t sum;
    std::uint64_t digest;
  };
  const Case cases[] = {
      {"bmpsuite-pal1bg.bmp", 127, 64, 1157632, 0xee05a71305444e2du},
      {"bmpsuite-pal4.bmp", 127, 64, 1297456, 0xe4e9867153172837u},
      {"bmpsuite-pal8.bmp", 127, 64, 1113400, 0x9b5897aa265eb5f3u},
      {"imagers__Info_8_Bit.bmp", 6, 6, 6120, 0x5ed3ee731d443b9du},
  };
  for (const Case& c : cases) {
    std::string file;
    ASSERT_TRUE(readFileBytes(folder / c.file, file)) << c.file;
    const DisplayPicture picture = decoded(file);
    EXPECT_EQ(picture.width, c.width) << c.file;
    EXPECT_EQ(picture.height, c.height) << c.file;
    std::uint64_t sum = 0;
    for (const std::uint8_t d : picture.darkness) sum += d;
    EXPECT_EQ(sum, c.sum) << c.file;
    EXPECT_EQ(digestOf(picture.darkness), c.digest) << c.file;
  }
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
  constexpr const char* kHowToSave = "Save it as a Windows BMP with a 40-byte header";
  const std::string good = makeBmp(20, 10, 8);
  const std::string good24 = makeBmp(20, 10, 24);
  const Case cases[] = {
      {"empty", ""},
      {"headers cut", good.substr(0, 53)},
      {"width 0", withField(good, 18, 0, 4)},
      {"height 0", withField(good, 22, 0, 4)},
      {"negative width", withField(good, 18, static_cast<std::uint32_t>(-20), 4)},
      {"100000 x 100000", withField(withField(good, 18, 100000, 4), 22, 100000, 4),
       "100000 x 100000 pixels"},
      {"5000 rows top-down", withField(good, 22, static_cast<std::uint32_t>(-5000), 4),
       "20 x 5000 pixels"},
      {"16 bits", withField(good24, 28, 16, 2), kHowToSave},
      {"32 bits", withField(good24, 28, 32, 2)},
      // The header kind is named, and how to save a picture that is read.
      {"OS/2 1.x header", withField(good, 14, 12, 4), "12-byte bitmap header (an OS/2 bitmap)"},
      {"OS/2 2.x header", withField(good, 14, 64, 4), kHowToSave},
      {"unknown header", withField(good, 14, 41, 4), "41-byte bitmap header;"},
      {"V5 header over a 40-byte layout", withField(good, 14, 124, 4), "cut short"},
      {"pixel data cut", good.substr(0, good.size() - 1)},
      {"palette cut", good.substr(0, 54 + 100)},
      {"data offset past the end", withField(good, 10, 0xFFFFFFF0u, 4)},
      {"data offset inside the palette", withField(good, 10, 60, 4)},
      // Compressed codes are never drawn as pixels.
      {"RLE8", withField(good, 30, 1, 4), "compressed (RLE8); only uncompressed bitmaps are read. Save it"},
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
