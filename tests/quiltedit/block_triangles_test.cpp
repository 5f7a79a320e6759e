/*
 * Checks how the triangle list and its four check boxes reach the selected blocks.
 * setBlockTriangles turns the list text into triangleType, updates the panel's lines and boxes,
 * and applies the type to the selection; triangleCheckClick applies a single box change. The tests
 * read the outcome from the blocks' NestMode and TriangleMode and from the shared panel and
 * control globals.
 */
#include "quiltedit/block_triangles.h"

#include <gtest/gtest.h>

#include <array>

#include "block_op_fixture.h"

namespace farnolia::edit_test {
namespace {

class BlockTrianglesTest : public QuiltEditTest {
 protected:
  // The base SetUp has to run first, because it builds the 4 x 3 quilt that the selection and
  // pattern are written into.
  void SetUp() override {
    QuiltEditTest::SetUp();
    setSelectionGrid("1100/0000/0000");
    patterned(1, 0);  // one with a pattern, one without: both change
  }
};

TEST_F(BlockTrianglesTest, ListChoiceSwitchesOnEveryTriangleOfTheTypeInTheSelectedBlocks) {
  struct Case {
    const char* item;
    std::int16_t type;
    std::uint8_t mask;
    bool tlBr;
    bool brTl;
    std::array<bool, 4> boxesShown;
  };
  const Case cases[] = {
      {"Diagonal 1", 5, 5, false, true, {true, false, true, false}},
      {"Diagonal 2", 6, 10, true, false, {false, true, false, true}},
      {"Criss Cross", 7, 15, true, true, {true, true, true, true}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.item);
    // Starts each case with fresh blocks and undo state, so the undo pointer may be sampled only
    // after it.
    SetUp();
    // All boxes start off, which shows that the list choice itself turns them on, even those the
    // type does not use.
    quiltEditControls.optTriDraw = {0, 0, 0, 0};
    trianglePanel = TrianglePanel{};
    trianglePanel.cmbBlockTriangles = k.item;
    const std::int32_t before = undoPointer();

    setBlockTriangles();

    EXPECT_EQ(triangleType, k.type);
    for (int c : {0, 1}) {
      EXPECT_EQ(blockGrid(c, 0).NestMode, k.type) << c;
      EXPECT_EQ(blockGrid(c, 0).TriangleMode, k.mask) << c;
    }
    EXPECT_EQ(blockGrid(2, 0).NestMode, 0) << "unselected blocks keep theirs";
    EXPECT_EQ(trianglePanel.lnTriTlBrVisible, k.tlBr);
    EXPECT_EQ(trianglePanel.lnTriBrTlVisible, k.brTl);
    EXPECT_EQ(trianglePanel.optTriDrawVisible, k.boxesShown);
    EXPECT_EQ(quiltEditControls.optTriDraw, (std::array<int, 4>{1, 1, 1, 1}));
    EXPECT_EQ(undoPointer(), before + 1);
  }
}

// Diagonal 1 starts with mask 1 + 4 = 5, and clearing box 2 removes the 4. The box is changed
// before the call, as a click would do.
TEST_F(BlockTrianglesTest, UncheckingABoxSwitchesThatTriangleOff) {
  trianglePanel.cmbBlockTriangles = "Diagonal 1";
  setBlockTriangles();

  quiltEditControls.optTriDraw[2] = 0;
  triangleCheckClick(2);

  EXPECT_EQ(blockGrid(0, 0).TriangleMode, 1);
  EXPECT_EQ(blockGrid(1, 0).TriangleMode, 1);
}

TEST_F(BlockTrianglesTest, NoneMakesPlainBlocksButKeepsMaskLinesAndBoxes) {
  trianglePanel.cmbBlockTriangles = "Criss Cross";
  setBlockTriangles();
  // A copy, since the next call works on the same global panel.
  const TrianglePanel shown = trianglePanel;

  trianglePanel.cmbBlockTriangles = "None";
  setBlockTriangles();

  EXPECT_EQ(triangleType, 0);
  EXPECT_EQ(blockGrid(0, 0).NestMode, nmEvenlySpaced);
  EXPECT_EQ(blockGrid(0, 0).TriangleMode, 15);
  EXPECT_EQ(trianglePanel.lnTriTlBrVisible, shown.lnTriTlBrVisible);
  EXPECT_EQ(trianglePanel.optTriDrawVisible, shown.optTriDrawVisible);
}

// Text that matches no list item still applies the current type 6, giving mask 2 + 8 = 10 on the
// anchor. Cell (3, 2) is selected but covered, so its own NestMode stays 0.
TEST_F(BlockTrianglesTest, UnknownTextKeepsTheTypeAndCoveredCellsFollowTheirAnchor) {
  mergeRange(2, 1, 3, 2);
  setSelectionGrid("0000/0011/0011");
  triangleType = 6;
  trianglePanel.cmbBlockTriangles = "Triangles";

  setBlockTriangles();

  EXPECT_EQ(triangleType, 6);
  EXPECT_EQ(blockGrid(2, 1).NestMode, 6);
  EXPECT_EQ(blockGrid(2, 1).TriangleMode, 10);
  EXPECT_EQ(blockGrid(3, 2).NestMode, 0);
}

}  // namespace
}  // namespace farnolia::edit_test
