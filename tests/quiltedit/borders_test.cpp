#include "quiltedit/borders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "quilt/quilt_redraw.h"
#include "quilt_tools_fixture.h"
#include "quiltedit/block_reset.h"
#include "quiltedit/border_corners.h"

namespace farnolia::edit_test {
namespace {

constexpr char kBorderPrompt[] = "You must select a minimum of 3x3 blocks to make a border.";
constexpr char kCornerPrompt[] =
    "The pattern in the highlighted corner is not valid corner pattern, so it cannot be properly "
    "set in the border.";
constexpr float kNear = 1e-3f;

class BorderTest : public QuiltToolsTest {
 protected:
  // A columns x rows quilt whose outermost ring holds the corner pattern in its corners and the
  // side pattern elsewhere, every ring block selected.
  void makeRingQuilt(int columns, int rows, float blockWidth = 8, float blockHeight = 8) {
    makeQuilt(columns, rows, blockWidth, blockHeight);
    for (int c = 0; c < columns; ++c) {
      for (int r = 0; r < rows; ++r) {
        const bool ring = c == 0 || r == 0 || c == columns - 1 || r == rows - 1;
        if (!ring) continue;
        const bool corner = (c == 0 || c == columns - 1) && (r == 0 || r == rows - 1);
        placeInto(corner ? cornerPath : sidePath, c, r);
        blockGrid(c, r).Selected = 1;
      }
    }
  }

  static bool samePoint(float x1, float y1, float x2, float y2) {
    return std::fabs(x1 - x2) < kNear && std::fabs(y1 - y2) < kNear;
  }
  // One end of the block lies on (x, y).
  static bool hasEndAt(const Block& b, float x, float y) {
    return samePoint(b.FirstX, b.FirstY, x, y) || samePoint(b.LastX, b.LastY, x, y);
  }
};

struct TurnCase {
  std::int16_t direction;
  // Rotation of the ring blocks of a 3 x 3 quilt, rows top to bottom, columns left to right;
  // the centre is not part of the ring.
  int rotate[3][3];
  int flipH;
};

class BorderTurnTest : public BorderTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(BorderTurnTest, RingRunsRoundWithEndsOnEdgesAndCornersJoined) {
  const TurnCase& tc = GetParam();
  // Blocks wider than high, so that the gaps a corner spans differ across and along.
  makeRingQuilt(3, 3, 8, 6);

  makeBorder(tc.direction);

  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      if (c == 1 && r == 1) continue;
      SCOPED_TRACE(::testing::Message() << "block " << c << ", " << r);
      const Block& b = blockGrid(c, r);
      EXPECT_EQ(b.Rotate(), tc.rotate[r][c]);
      EXPECT_EQ(b.FlipH, tc.flipH);
      EXPECT_EQ(b.Selected, 1);
      const bool corner = c != 1 && r != 1;
      if (corner) continue;
      // A side block spans its block from edge to edge along its side.
      if (r == 1) {
        EXPECT_NEAR(std::min(b.FirstY, b.LastY), b.Top, kNear);
        EXPECT_NEAR(std::max(b.FirstY, b.LastY), b.Bottom, kNear);
      } else {
        EXPECT_NEAR(std::min(b.FirstX, b.LastX), b.Left, kNear);
        EXPECT_NEAR(std::max(b.FirstX, b.LastX), b.Right, kNear);
      }
    }
  }
  // Each corner leads from the facing end of one neighbour into the facing end of the other.
  struct CornerCase {
    int c, r;
    int hc, hr;
    const char* hside;
    int vc, vr;
    const char* vside;
  };
  const CornerCase corners[] = {{0, 0, 1, 0, "left", 0, 1, "top"},
                                {2, 0, 1, 0, "right", 2, 1, "top"},
                                {2, 2, 1, 2, "right", 2, 1, "bottom"},
                                {0, 2, 1, 2, "left", 0, 1, "bottom"}};
  for (const CornerCase& k : corners) {
    SCOPED_TRACE(::testing::Message() << "corner " << k.c << ", " << k.r);
    const EndPoint h = findFacingEnd(k.hc, k.hr, k.hside);
    const EndPoint v = findFacingEnd(k.vc, k.vr, k.vside);
    EXPECT_TRUE(hasEndAt(blockGrid(k.c, k.r), h.x, h.y));
    EXPECT_TRUE(hasEndAt(blockGrid(k.c, k.r), v.x, v.y));
  }
  EXPECT_TRUE(dialogs().asked().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Directions, BorderTurnTest,
    ::testing::Values(TurnCase{bdClockwise, {{90, 0, 0}, {90, 0, -90}, {180, 180, -90}}, 1},
                      TurnCase{bdCounterClockwise, {{0, 0, 90}, {-90, 0, 90}, {-90, 180, 180}},
                               -1}),
    [](const ::testing::TestParamInfo<TurnCase>& info) {
      return std::string(info.param.direction == bdClockwise ? "Clockwise" : "CounterClockwise");
    });

TEST_F(BorderTest, BoxSmallerThanThreeByThreeIsRefusedButTheMenuStillTakesAStep) {
  struct Case {
    const char* selection;
    bool refused;
  };
  const Case cases[] = {
      {"000/000/000", true},
      {"111/111/000", true},   // two rows high
      {"110/110/110", true},   // two columns wide
      {"100/000/001", false},  // two opposite corners span three by three
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.selection);
    makeRingQuilt(3, 3);
    setSelectionGrid(k.selection);
    const std::int32_t before = undoPointer();
    if (k.refused) dialogs().expectMessage("", msgbox::kOk, kBorderPrompt);

    mnuBorderClick(0);

    EXPECT_EQ(undoPointer(), before + 1);
    EXPECT_EQ(selectionGrid(), k.refused ? std::string(k.selection) : "100/000/001");
    // Only selected blocks on the ring are turned: the top-right corner is not selected.
    EXPECT_EQ(blockGrid(2, 0).Rotate(), 0);
    EXPECT_EQ(blockGrid(0, 0).Rotate(), k.refused ? 0 : 90);
    EXPECT_EQ(blockGrid(2, 2).Rotate(), k.refused ? 0 : -90);
    EXPECT_EQ(blockGrid(1, 0).ScaleH, 1);
    dialogs().verifyAndReset();
  }
}

TEST_F(BorderTest, InnerBlocksAndGapsInTheRingAreLeftAlone) {
  makeRingQuilt(4, 4);
  placeInto(sidePath, 1, 1);
  blockGrid(1, 1).Selected = 1;
  blockGrid(2, 0).Selected = 0;  // a gap in the top side
  blockGrid(2, 0).ScaleH = 1.5f;

  makeBorder(bdClockwise);

  for (const auto& [c, r] : {std::pair{1, 1}, {2, 0}}) {
    SCOPED_TRACE(::testing::Message() << c << ", " << r);
    EXPECT_EQ(blockGrid(c, r).Rotate(), 0);
    EXPECT_EQ(blockGrid(c, r).ScootH, 0);
    EXPECT_EQ(blockGrid(c, r).ScootV, 0);
  }
  EXPECT_EQ(blockGrid(2, 0).ScaleH, 1.5f);
  EXPECT_EQ(blockGrid(1, 1).ScaleH, 1);
  EXPECT_EQ(selectionGrid(), "1101/1101/1001/1111");
  EXPECT_EQ(blockGrid(0, 1).Rotate(), 90);
  EXPECT_EQ(blockGrid(1, 0).Rotate(), 0);
  EXPECT_NE(blockGrid(1, 0).ScaleH, 1);
}

TEST_F(BorderTest, CornersThatCannotBeJoinedAreReportedInOrderAndKeepTheirOwnFit) {
  makeRingQuilt(3, 3);
  clearBlock(2, 0);                  // empty top-right corner: silently left alone
  clearBlock(0, 0);
  placeInto(flatPath, 0, 0);         // top-left: no height between its ends
  clearBlock(1, 2);                  // bottom side empty: both bottom corners lose a neighbour
  for (const auto& [c, r] : {std::pair{0, 0}, {2, 0}, {1, 2}}) blockGrid(c, r).Selected = 1;
  dialogs()
      .expectMessage("Corner Pattern", msgbox::kOk, kCornerPrompt)
      .expectMessage("Corner Pattern", msgbox::kOk, kCornerPrompt)
      .expectMessage("Corner Pattern", msgbox::kOk, kCornerPrompt);

  makeBorder(bdClockwise);

  ASSERT_EQ(dialogs().asked().size(), 3u);
  EXPECT_EQ(activeBlock.col, 0);  // the bottom-left corner was rejected last
  EXPECT_EQ(activeBlock.row, 2);
  const Block& topLeft = blockGrid(0, 0);
  EXPECT_EQ(topLeft.ScaleH, 1);
  EXPECT_EQ(topLeft.ScaleV, 1);
  EXPECT_EQ(topLeft.ScootH, 0) << "not shifted by ends that join nothing";
  EXPECT_FALSE(blockGrid(2, 0).hasPattern());
  EXPECT_EQ(blockGrid(2, 0).ScootH, 0);
}

// Corner patterns that lead nowhere: a closed motif (ends on one point) stays silently in its
// block, a stroke whose ends lie on one vertical is refused; neither is stretched or shifted out
// of its block, and the sides are still joined edge to edge.
TEST_F(BorderTest, ClosedAndStrokeCornersKeepTheirOwnFitInAClockwiseBorder) {
  using pattern_files::lineSegment;
  const std::string diamond =
      files.add("diamond.tpf", {lineSegment(0, 5, 5, 10), lineSegment(5, 10, 10, 5),
                                lineSegment(10, 5, 5, 0), lineSegment(5, 0, 0, 5)});
  const std::string stroke =
      files.add("stroke.tpf", {lineSegment(5, 0, 0, 5), lineSegment(0, 5, 5, 10)});
  struct Row {
    const std::string* corner;
    int messages;
  };
  for (const Row& row : {Row{&diamond, 0}, Row{&stroke, 4}}) {
    SCOPED_TRACE(*row.corner);
    makeRingQuilt(4, 4);
    for (const auto& [c, r] : {std::pair{0, 0}, {3, 0}, {3, 3}, {0, 3}}) {
      placeInto(*row.corner, c, r);
      blockGrid(c, r).Selected = 1;
    }
    for (int i = 0; i < row.messages; ++i) {
      dialogs().expectMessage("Corner Pattern", msgbox::kOk, kCornerPrompt);
    }

    makeBorder(bdClockwise);

    for (const auto& [c, r] : {std::pair{0, 0}, {3, 0}, {3, 3}, {0, 3}}) {
      SCOPED_TRACE(::testing::Message() << "corner " << c << ", " << r);
      const Block& b = blockGrid(c, r);
      EXPECT_EQ(b.ScaleH, 1);
      EXPECT_EQ(b.ScaleV, 1);
      EXPECT_EQ(b.ScootH, 0);
      EXPECT_EQ(b.ScootV, 0);
      for (float x : {b.FirstX, b.LastX}) EXPECT_TRUE(x >= b.Left && x <= b.Right) << x;
      for (float y : {b.FirstY, b.LastY}) EXPECT_TRUE(y >= b.Top && y <= b.Bottom) << y;
    }
    const Block& top = blockGrid(1, 0);
    EXPECT_NEAR(std::min(top.FirstX, top.LastX), top.Left, kNear);
    EXPECT_NEAR(std::max(top.FirstX, top.LastX), top.Right, kNear);
    dialogs().verifyAndReset();
  }
}

}  // namespace
}  // namespace farnolia::edit_test
