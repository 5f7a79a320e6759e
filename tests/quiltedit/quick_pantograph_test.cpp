/*
 * Exercises quickPantograph(), which copies the active block's pattern along its row, and
 * autoFillQuilt(), which fills the whole quilt, both on a fresh 5 x 3 quilt. The tests prepare
 * blocks and activeBlock, run the command and read the result from blockGrid; all but the
 * merged-cell test also compare undoPointer() with its value just before the call.
 */
#include "quiltedit/quick_pantograph.h"

#include <gtest/gtest.h>

#include <string>

#include "quilt_tools_fixture.h"

namespace farnolia::edit_test {
namespace {

constexpr char kPastePrompt[] = "Sorry, KT Cannot paste into merged cells.";

class QuickPantographTest : public QuiltToolsTest {
 protected:
  void SetUp() override {
    QuiltToolsTest::SetUp();
    makeQuilt(5, 3);
  }
};

TEST_F(QuickPantographTest, ActiveBlockIsStretchedAndCopiedAlongItsRow) {
  placeInto(sidePath, 2, 1);
  blockGrid(2, 1).ScaleV = 2;
  blockGrid(2, 1).setRotate(45);
  placeInto(cornerPath, 4, 0);
  // This block lies in the row and gets pasted over; its Selected value must outlast the paste.
  blockGrid(0, 1).Selected = 1;
  activeBlock = {2, 1};
  const std::int32_t before = undoPointer();

  quickPantograph();

  const Block& source = blockGrid(2, 1);
  EXPECT_EQ(source.Rotate(), 0) << "reset first";
  EXPECT_EQ(source.ScaleV, 1);
  // PatWidth * PermaScaleH * ScaleH comes to 8, whatever the pattern's own width.
  EXPECT_FLOAT_EQ(source.ScaleH, 8 / source.PatWidth / source.PermaScaleH);
  for (int c = 0; c < 5; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(blockGrid(c, 1).Pattern, sidePath);
    EXPECT_EQ(blockGrid(c, 1).ScaleH, source.ScaleH);
  }
  EXPECT_EQ(blockGrid(0, 1).Selected, 1);
  EXPECT_EQ(blockGrid(4, 0).Pattern, cornerPath);
  EXPECT_FALSE(blockGrid(1, 0).hasPattern());
  EXPECT_FALSE(blockGrid(1, 2).hasPattern());
  EXPECT_EQ(undoPointer(), before + 1);
}

TEST_F(QuickPantographTest, MergedCellsInTheRowRefuseEachPaste) {
  placeInto(sidePath, 0, 1);
  mergeRange(3, 0, 4, 1);
  activeBlock = {0, 1};
  // The range (3, 0) to (4, 1) takes up columns 3 and 4 of row 1, so two pastes are refused, each
  // with its own message.
  for (int i = 0; i < 2; ++i) dialogs().expectMessage("Cannot Paste", msgbox::kOk, kPastePrompt);

  quickPantograph();

  EXPECT_FALSE(blockGrid(3, 0).hasPattern());
  EXPECT_EQ(blockGrid(4, 1).Merged, msCovered);
  EXPECT_EQ(blockGrid(2, 1).Pattern, sidePath);
}

// The pattern at (3, 1) must not spread: the source is the active block, not whichever block of
// the row holds a pattern.
TEST_F(QuickPantographTest, EmptyActiveBlockChangesNothingButTakesAStep) {
  placeInto(sidePath, 3, 1);
  activeBlock = {2, 1};
  const std::int32_t before = undoPointer();

  quickPantograph();

  EXPECT_FALSE(blockGrid(2, 1).hasPattern());
  EXPECT_FALSE(blockGrid(1, 1).hasPattern());
  EXPECT_EQ(undoPointer(), before + 1);
}

TEST_F(QuickPantographTest, AutoFillPlacesIntoEveryBlockOnceThenUnticks) {
  mergeRange(1, 1, 2, 2);
  readPatternForQuilt(sidePath);
  for (const int ticked : {1, 0}) {
    SCOPED_TRACE(ticked);
    for (int c = 0; c < 5; ++c) {
      // Emptied so that a pattern found after the call was placed by this pass. PermaScaleH is
      // left alone, so the check after the loop still reads the first pass's fit.
      for (int r = 0; r < 3; ++r) blockGrid(c, r).Pattern.clear();
    }
    quiltEditControls.chkAutoFill = ticked;
    const std::int32_t before = undoPointer();

    autoFillQuilt();

    EXPECT_EQ(blockGrid(0, 0).hasPattern(), ticked == 1);
    EXPECT_EQ(blockGrid(4, 2).hasPattern(), ticked == 1);
    EXPECT_EQ(blockGrid(1, 1).hasPattern(), ticked == 1);
    EXPECT_FALSE(blockGrid(2, 2).hasPattern()) << "covered cells take no pattern";
    EXPECT_EQ(quiltEditControls.chkAutoFill, 0);
    EXPECT_EQ(undoPointer(), before + 1);
  }
  // The anchor's fit is that of its merged size.
  EXPECT_FLOAT_EQ(blockGrid(1, 1).PermaScaleH, 0.95f * 16);
}

}  // namespace
}  // namespace farnolia::edit_test
