/*
 * Tests the V7R stitch file at two levels: the bytes built from flat lines, deciphered and read
 * back field by field, and the whole export with its dialogs and the file on disk. The stitches
 * sit in shared program globals, which the tests fill before calling the code. The writer fixture
 * resets the plot object and fixes the random offset at 7, so file contents don't vary between
 * runs.
 */
#include "exchange/v7r_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "documents/byte_packing.h"
#include "documents/rotor_cipher.h"
#include "exchange/stitch_export.h"
#include "pattern/flat_lines.h"
#include "stitchpath/plot_object.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

namespace fs = std::filesystem;

// Rows are 1-based and join end to end: row 2 runs from x 0.02 to 0.03. The array's count and
// flatLineCount must agree.
void setStitchRows(std::int32_t count) {
  plotArray& array = *thePlotObject.findArray("stitches");
  for (std::int32_t i = 1; i <= count; ++i) {
    array.entry(i).setSegment(i * 0.01, 0, i * 0.01 + 0.01, 0, 255);
  }
  array.count = count;
  flatLineCount = count;
}

// Starts at byte 14 because the 8-byte tag, two further bytes and the 4-byte body length are not
// enciphered.
std::vector<std::uint8_t> deciphered(std::vector<std::uint8_t> bytes) {
  cRotor cipher = v7rRotor();
  for (std::size_t i = 14; i < bytes.size(); ++i) bytes[i] = cipher.decryptVal(bytes[i]);
  return bytes;
}

TEST(V7rFile, OneStitchIsFortyBytesWithItsValuesOffset) {
  flatLines(1) = FlatLine{1, 2, 3, 4, 0, 0};
  const auto bytes = v7rFileBytes(flatLines, 1, 3);  // offset 3 + |1| + 1 = 5
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), 40u);
  EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 8), "%TPFNRP%");
  EXPECT_EQ((*bytes)[8], 0);
  EXPECT_EQ((*bytes)[9], 1);
  const std::vector<std::uint8_t> plain = deciphered(*bytes);
  EXPECT_NE(plain, *bytes) << "the body is enciphered";
  std::int32_t at = 10;
  const std::span<const std::uint8_t> view(plain);
  // 4 bytes of offset, 4 of record count and one 18-byte record.
  EXPECT_EQ(unpackBytes(view, at, 4), 26);    // body length
  EXPECT_EQ(unpackBytes(view, at, 4), 5);     // offset
  EXPECT_EQ(unpackBytes(view, at, 4), 1);     // records
  EXPECT_EQ(unpackBytes(view, at, 2), 3);     // a line
  // (1 + offset 5) * 1000.
  EXPECT_EQ(unpackBytes(view, at, 4), 6000);  // x1
  EXPECT_EQ(unpackBytes(view, at, 4), 7000);
  EXPECT_EQ(unpackBytes(view, at, 4), 8000);
  EXPECT_EQ(unpackBytes(view, at, 4), 9000);  // y2

  flatLines(1) = FlatLine{-2.6, 0, 0, 0, 0, 0};
  const V7rBody negative = measureV7rBody(flatLines, 1, 0).value();
  // 0 + 2.6 + 1 gives 3.6, so cutting the fraction off to 3 would fail.
  EXPECT_GE(negative.offset, 4);
}

class V7rWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    thePlotObject.Init();
    v7rRandomOffset = [] { return 7; };
  }
  TempFolder folder;
};

TEST_F(V7rWriterTest, WritesUpTo1819StitchesAndRefusesMoreBeforeAsking) {
  setStitchRows(kMaxV7rStitches);
  const fs::path path = folder / "most.V7R";
  dialogs().expectSaveFile((folder / "most.txt").string());
  exportStitchFile("V7R");
  ASSERT_TRUE(fs::exists(path));
  // 22 bytes ahead of the records plus 1819 * 18.
  EXPECT_EQ(fs::file_size(path), 32764u);

  setStitchRows(kMaxV7rStitches + 1);
  dialogs().expectWarning("V7R Export");
  exportStitchFile("V7R");
  EXPECT_NE(dialogs().asked().back().prompt.find("1,819"), std::string::npos);
  EXPECT_EQ(fs::file_size(path), 32764u);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace farnolia
