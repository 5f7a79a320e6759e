/*
 * Checks three stages between a quilt and its stitch files: storing lines as flat-line rows,
 * writing each piece of a held pattern to a numbered file, and reading such a file into the
 * segment buffer. The stages share global tables counted from 1, so a test clears or refills what
 * it relies on before it acts. A slot's record and its file belong together: the record carries
 * the path, the line count and the direction that reading goes by.
 */
#include "print/stitch_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "pattern/flat_lines.h"
#include "print_support.h"
#include "quilt/render_support.h"
#include "quilt/quilt_output.h"
#include "quiltedit/block_reset.h"
#include "shell/preferences.h"
#include "support/temp_folder.h"

namespace farnolia {
namespace {

constexpr double kSep = -100000;

// Stores no row of its own; in the modes that store lines it marks the next line as a restart.
void penUp(std::int32_t mode) { addStitchSegment(kSep, kSep, kSep, kSep, mode, 0); }

TEST(AddStitchSegment, FlatLineRoadNudgesARestartAtTheLastX) {
  clearFlatLines();
  addStitchSegment(5, 1, 6, 1, 6, 7);
  penUp(6);
  addStitchSegment(5, 3, 5, 4, 6, 7);  // same x1 as the row before, after a pen-up
  addStitchSegment(5, 4, 8, 4, 6, 7);  // same x1 again, but no pen-up between
  penUp(6);
  addStitchSegment(9, 9, 9, 10, 6, 7);  // after a pen-up, at another x

  ASSERT_EQ(flatLineCount, 4);
  EXPECT_EQ(flatLines(1).x1, 5.0);
  // The restart is compared with the x1 of the row before, 5, not with that row's end at 6. Only
  // x1 moves, by 0.001; x2 stays at 5.
  EXPECT_DOUBLE_EQ(flatLines(2).x1, 5.001);
  EXPECT_EQ(flatLines(2).y1, 3.0);
  EXPECT_EQ(flatLines(2).x2, 5.0);
  EXPECT_EQ(flatLines(3).x1, 5.0);
  EXPECT_EQ(flatLines(4).x1, 9.0);
  EXPECT_EQ(flatLines(4).colour, 7);
}

TEST(AddStitchSegment, ComparesWithTheNudgedX) {
  clearFlatLines();
  // Modes 3, 5 and 6 fill one table and share the last x, so the mode 5 line is nudged because of
  // the mode 3 row.
  addStitchSegment(5, 1, 6, 1, 3, 0);
  penUp(3);
  addStitchSegment(5, 2, 6, 2, 5, 0);  // becomes 5.001
  penUp(5);
  addStitchSegment(5, 3, 6, 3, 6, 0);  // 5 is no longer the last x: stays 5

  ASSERT_EQ(flatLineCount, 3);
  EXPECT_DOUBLE_EQ(flatLines(2).x1, 5.001);
  EXPECT_EQ(flatLines(3).x1, 5.0);
}

TEST(AddStitchSegment, OtherModesStoreNothing) {
  clearFlatLines();
  for (std::int32_t mode : {0, 1, 2, 7}) {
    addStitchSegment(1, 1, 2, 2, mode, 0);
    penUp(mode);
  }
  EXPECT_EQ(flatLineCount, 0);
  // A pen-up in a mode that stores nothing must not leave the flag set, or the next stored line
  // would count as a restart.
  EXPECT_FALSE(afterSeparator);
}

using print_test::Line;
using print_test::makeSlot;
using namespace render_test;

// A 2 x 2 quilt of 8 in blocks whose held pattern is one level line; the copies of a block are
// its pieces (a pen-up between copies): 3 in (0, 0), 1 in (1, 0), none in (0, 1), 2 in (1, 1).
TEST(MakeQuiltStitchFiles, OneSlotPerPieceRowByRow) {
  print_test::makeLineQuilt(2, 2);
  heldBlock(0, 0).Qty = 3;
  heldBlock(1, 0).Qty = 1;
  heldBlock(1, 1).Qty = 2;
  outputAllBlocks = 1;
  patternSlot(2).Reverse = true;  // left from an earlier run

  makeQuiltStitchFiles();

  ASSERT_EQ(patternCount, 6);
  // Indexed by slot - 1. Columns run fastest: three pieces of (0, 0), one of (1, 0), none of (0,
  // 1), then two of (1, 1).
  const struct {
    double minX, maxX, minY, maxY;
  } blockOf[] = {{0, 8, 0, 8}, {0, 8, 0, 8}, {0, 8, 0, 8}, {8, 16, 0, 8}, {8, 16, 8, 16}, {8, 16, 8, 16}};
  for (std::int32_t slot = 1; slot <= 6; ++slot) {
    SCOPED_TRACE(slot);
    const PatternExtents& r = patternSlot(slot);
    EXPECT_EQ(r.StitchFileName, tmpFilePath("stitches" + std::to_string(slot) + ".stmp"));
    EXPECT_TRUE(std::filesystem::exists(r.StitchFileName));
    EXPECT_EQ(r.Segments, 1);
    EXPECT_EQ(print_test::fileLines(r.StitchFileName).size(), 1u);
    EXPECT_EQ(r.selectFLAG, 1);
    EXPECT_FALSE(r.Reverse);
    const auto& b = blockOf[slot - 1];
    EXPECT_GE(r.minX, b.minX);
    EXPECT_LE(r.maxX, b.maxX);
    EXPECT_GE(r.minY, b.minY);
    EXPECT_LE(r.maxY, b.maxY);
    EXPECT_FLOAT_EQ(r.cy, (r.minY + r.maxY) / 2);
  }
}

TEST(MakeQuiltStitchFiles, MoreSlotsThanTheTableHoldsAreRefused) {
  print_test::makeLineQuilt(1, 1);
  std::vector<Point> dashes;
  for (int i = 0; i <= kMaxPatternSlots; ++i) {  // one piece more than there are slots
    const float x = -0.5f + static_cast<float>(i) / (kMaxPatternSlots + 1);
    dashes.push_back({x, 0});
    dashes.push_back({x + 0.00001f, 0.00001f});
    // The qualified name picks the Point separator; plain kSep is this file's double.
    dashes.push_back(render_test::kSep);
  }
  holdPattern(dashes);
  heldBlock(0, 0);
  outputAllBlocks = 1;

  // Caught by hand, since the title has to be checked as well as the type.
  try {
    makeQuiltStitchFiles();
    FAIL() << "no refusal";
  } catch (const PrintRoadError& error) {
    EXPECT_EQ(error.title(), "Too Many Patterns");
  }
  EXPECT_EQ(stitchFileNumber, 0);
}

TEST(StitchFiles, LinesInPrintFormReadBackForwardAndReversed) {
  makeSlot(1, {{0, 0, 1, 0}, {1, 0, 1, 1}});
  makeSlot(2, {{-1.5, 0.25, 2, -0.125}});
  // Each number takes a leading space or minus sign and a trailing space, so two spaces part a
  // number from a non-negative one after it.
  EXPECT_EQ(readWholeFileForTest(patternSlot(1).StitchFileName), " 0  0  1  0 \r\n 1  0  1  1 \r\n");
  EXPECT_EQ(readWholeFileForTest(patternSlot(2).StitchFileName), "-1.5  0.25  2 -0.125 \r\n");

  ASSERT_TRUE(readStitchFile(2));
  EXPECT_EQ(segmentBuffer(1).x1, -1.5f);
  EXPECT_EQ(segmentBuffer(1).y2, -0.125f);

  // Reversing turns round both the order of the lines and the ends of each: the last line, (1, 0)
  // to (1, 1), comes first as (1, 1) to (1, 0).
  patternSlot(1).Reverse = true;
  ASSERT_TRUE(readStitchFile(1));
  const StitchSegment first = segmentBuffer(1), second = segmentBuffer(2);
  EXPECT_EQ((Line{first.x1, first.y1, first.x2, first.y2}), (Line{1, 1, 1, 0}));
  EXPECT_EQ((Line{second.x1, second.y1, second.x2, second.y2}), (Line{1, 0, 0, 0}));
}

TEST(StitchFiles, CentresAreTheMeanOfThePiecesPoints) {
  patternCount = 0;
  makeSlot(1, {{0, 0, 2, 0}});
  makeSlot(2, {{0, 0, 2, 0}, {2, 0, 2, 2}});
  makeSlot(3, {});
  computePatternCentres();
  EXPECT_FLOAT_EQ(patternSlot(1).cx, 1);
  EXPECT_FLOAT_EQ(patternSlot(1).cy, 0);
  // The shared point (2, 0) counts once: x is (0 + 2 + 2) / 3, where four separate line ends would
  // give 1.5.
  EXPECT_FLOAT_EQ(patternSlot(2).cx, 4.0f / 3);
  EXPECT_FLOAT_EQ(patternSlot(2).cy, 2.0f / 3);
  EXPECT_EQ(patternSlot(3).cx, 0);
  EXPECT_EQ(patternSlot(3).minX, 100000);
}

TEST(StitchFiles, DamagedOrOversizedFilesAreRefusedAndLeaveTheBuffer) {
  makeSlot(1, {{7, 7, 8, 8}});
  ASSERT_TRUE(readStitchFile(1));
  struct Case {
    const char* name;
    std::string content;
    // The count the record claims, which may differ from the lines in content.
    std::int32_t segments;
    bool exists;
  };
  const Case cases[] = {
      {"shorter than its record", " 1  2  3  4 \r\n", 2, true},
      {"over 500,000 lines", " 1  2  3  4 \r\n", kSegmentBufferRecords + 1, true},
      {"not four numbers", " 1  2  x  4 \r\n", 1, true},
      {"missing: nothing read", "", 1, false},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PatternExtents& record = patternSlot(2);
    record.StitchFileName = (folder / "slot.stmp").string();
    // All cases use one path; without this the missing-file case would find the file of the case
    // before.
    std::filesystem::remove(record.StitchFileName);
    if (c.exists) folder.write("slot.stmp", c.content);
    record.Segments = c.segments;
    record.Reverse = false;
    if (c.exists) {
      EXPECT_THROW(readStitchFile(2), PrintRoadError);
    } else {
      EXPECT_FALSE(readStitchFile(2));
    }
    // The damaged contents start with 1, so a 7 here shows that not even the first number was
    // stored.
    EXPECT_EQ(segmentBuffer(1).x1, 7.0f);
  }
}

}  // namespace
}  // namespace farnolia
