#include "quiltedit/quick_border.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "quilt_tools_fixture.h"
#include "quiltedit/block_selection.h"

namespace farnolia::edit_test {
namespace {

using Cell = std::pair<int, int>;

class QuickBorderTest : public QuiltToolsTest {
 protected:
  void SetUp() override {
    QuiltToolsTest::SetUp();
    makeQuilt(5, 4);
  }

  // The quilt's patterns by row, "C" corner, "S" side, "." none, "?" any other.
  std::string patternGrid() const {
    std::string grid;
    for (int r = 0; r < theQuilt.Rows; ++r) {
      if (r > 0) grid += '/';
      for (int c = 0; c < theQuilt.Columns; ++c) {
        const std::string& p = blockGrid(c, r).Pattern;
        grid += p.empty() ? '.' : p == cornerPath ? 'C' : p == sidePath ? 'S' : '?';
      }
    }
    return grid;
  }
};

TEST_F(QuickBorderTest, CornerAndSideExamplesBecomeAClockwiseBorderRoundTheQuilt) {
  placeInto(cornerPath, 4, 3);
  placeInto(sidePath, 0, 2);
  placeInto(flatPath, 2, 1);  // an inner block
  blockGrid(2, 1).setRotate(30);
  blockGrid(2, 1).Selected = 1;
  const std::int32_t before = undoPointer();

  makeQuickBorder();

  EXPECT_EQ(patternGrid(), "CSSSC/S.?.S/S...S/CSSSC");
  EXPECT_EQ(blockGrid(2, 1).Rotate(), 30);
  EXPECT_EQ(selectionGrid(), "00000/00000/00000/00000");
  EXPECT_EQ(undoPointer(), before + 1);
  EXPECT_EQ(blockGrid(0, 0).Rotate(), 90);
  EXPECT_EQ(blockGrid(2, 0).Rotate(), 0);
  EXPECT_EQ(blockGrid(4, 2).Rotate(), -90);
  EXPECT_EQ(blockGrid(2, 3).Rotate(), 180);
  EXPECT_TRUE(dialogs().asked().empty());
}

TEST_F(QuickBorderTest, SourceSideIsTheLastPatternedBlockOfTheFirstRunThatHasOne) {
  struct Case {
    const char* name;
    std::vector<Cell> sides;  // flat-line patterns first, then the one expected to win
  };
  const Case cases[] = {
      {"two in the top row: the right-hand one", {{1, 0}, {3, 0}}},
      {"right column before bottom row", {{2, 3}, {4, 2}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    placeInto(cornerPath, 0, 0);
    for (std::size_t i = 0; i + 1 < k.sides.size(); ++i) {
      placeInto(flatPath, k.sides[i].first, k.sides[i].second);
    }
    placeInto(sidePath, k.sides.back().first, k.sides.back().second);
    for (const Cell& corner : {Cell{4, 0}, Cell{4, 3}, Cell{0, 3}}) {
      placeInto(sidePath, corner.first, corner.second);
    }

    makeQuickBorder();

    EXPECT_EQ(patternGrid(), "CSSSC/S...S/S...S/CSSSC");
  }
}

TEST_F(QuickBorderTest, WithoutAPatternedCornerNothingIsCopied) {
  placeInto(sidePath, 2, 0);

  makeQuickBorder();

  EXPECT_EQ(patternGrid(), "..S../...../...../.....");
  EXPECT_EQ(blockGrid(2, 0).Rotate(), 0);
  EXPECT_FALSE(blockGrid(2, 0).ScaleH == 1) << "the ring is still bordered";
}

TEST_F(QuickBorderTest, QuiltTooSmallForABorderIsRefusedAfterTheCornersAreCopied) {
  makeQuilt(5, 2);
  placeInto(cornerPath, 0, 0);
  placeInto(sidePath, 2, 0);
  const std::int32_t before = undoPointer();
  dialogs().expectMessage("", msgbox::kOk,
                          "You must select a minimum of 3x3 blocks to make a border.");

  makeQuickBorder();

  EXPECT_EQ(patternGrid(), "CSSSC/CSSSC");
  EXPECT_EQ(undoPointer(), before + 1);
  EXPECT_EQ(selectionGrid(), "00000/00000");
}

// The whole quilt holds a pattern whose ends meet (a diamond drawn round to its start, or one
// that stops just short of it), as after Select All and Place: every ring block keeps its pattern
// inside itself. Sides fill their blocks by width even "by Ends", where the distance between the
// ends is next to nothing, and are not pushed half out to put an end on an edge.
TEST_F(QuickBorderTest, PatternsWhoseEndsMeetStayInsideTheirBlocks) {
  using pattern_files::lineSegment;
  const std::string closed =
      files.add("closed.tpf", {lineSegment(0, 5, 5, 10), lineSegment(5, 10, 10, 5),
                               lineSegment(10, 5, 5, 0), lineSegment(5, 0, 0, 5)});
  const std::string nearlyClosed =
      files.add("nearly.tpf", {lineSegment(0, 5, 5, 10), lineSegment(5, 10, 10, 5),
                               lineSegment(10, 5, 5, 0), lineSegment(5, 0, 0.2f, 4.8f)});
  quiltEditControls.chkByEnds = 1;
  for (const std::string* pattern : {&closed, &nearlyClosed}) {
    SCOPED_TRACE(*pattern);
    makeQuilt(5, 5);
    for (int c = 0; c < 5; ++c) {
      for (int r = 0; r < 5; ++r) placeInto(*pattern, c, r);
    }

    makeQuickBorder();

    for (int c = 0; c < 5; ++c) {
      for (int r = 0; r < 5; ++r) {
        if (c != 0 && r != 0 && c != 4 && r != 4) continue;
        SCOPED_TRACE(::testing::Message() << "block " << c << ", " << r);
        const Block& b = blockGrid(c, r);
        const bool corner = (c == 0 || c == 4) && (r == 0 || r == 4);
        const float widthFill = b.Width / b.PatWidth / b.PermaScaleH;
        EXPECT_FLOAT_EQ(b.ScaleH, corner ? 1 : widthFill);
        EXPECT_EQ(b.ScootH, 0);
        EXPECT_EQ(b.ScootV, 0);
        for (float x : {b.FirstX, b.LastX}) EXPECT_TRUE(x >= b.Left && x <= b.Right) << x;
        for (float y : {b.FirstY, b.LastY}) EXPECT_TRUE(y >= b.Top && y <= b.Bottom) << y;
      }
    }
    EXPECT_TRUE(dialogs().asked().empty());
  }
  quiltEditControls.chkByEnds = 0;
}

}  // namespace
}  // namespace farnolia::edit_test
