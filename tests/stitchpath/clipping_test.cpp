/*
 * Checks how lines are cut at the edges of a rectangle, first by calling clipBox directly and then
 * by running stitches through the stitch path with an area loaded. Both use the shared
 * thePlotObject, whose clipOK() reports the edges that were crossed, so flags from one case must
 * not reach the next.
 */
#include <gtest/gtest.h>

#include <optional>

#include "stitchpath/plot_object.h"
#include "stitchpath/stitch_path_fixture.h"

namespace farnolia {
namespace {

struct ClipCase {
  const char* name;
  Line line;
  // With wrap on, a piece beyond a side edge moves by the rectangle's width of 10: -5 .. -1
  // becomes 5 .. 9, and 10 .. 12 becomes 0 .. 2.
  int wrap;
  // In the table, -1 marks a line running right to left; vertical lines and points inside count as
  // 1. Lines wholly above, below or left give 0, but one wholly right gives 1.
  int direction;
  int flags;
  // Parts above or below have no piece. From y -2 to 12 the line spans 14, so the inside piece
  // runs from 2/14 to 12/14 of it.
  std::optional<ClipPiece> left, inside, right;  // nullopt: that piece is not present
};

// There is no tolerance, so a fraction in the table has to round exactly as the clipped coordinate
// does.
bool samePiece(const ClipPiece& a, const ClipPiece& b) {
  return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

// Against the rectangle 0, 0 .. 10, 10.
const ClipCase kClipCases[] = {
    {"Inside", {2, 3, 4, 5}, 0, 1, 0, std::nullopt, ClipPiece{2, 3, 4, 5}, std::nullopt},
    {"AboveAndLeftSetsOnlyTop", {-5, -3, -1, -2}, 0, 0, kClipTop, {}, {}, {}},
    {"Below", {2, 11, 4, 12}, 0, 0, kClipBottom, {}, {}, {}},
    {"WhollyLeftWithoutWrap", {-5, 2, -1, 4}, 0, 0, kClipLeft, {}, {}, {}},
    {"WhollyLeftWrapped", {-5, 2, -1, 4}, 1, 0, kClipLeft, ClipPiece{5, 2, 9, 4}, {}, {}},
    {"WhollyRight", {11, 2, 15, 4}, 0, 1, kClipRight, {}, {}, ClipPiece{11, 2, 15, 4}},
    {"CutAtTheLeftEdge", {-1, 5, 3, 5}, 0, 1, kClipLeft, ClipPiece{-1, 5, 0, 5},
     ClipPiece{0, 5, 3, 5}, {}},
    {"RightToLeftAcrossTheRightEdge", {12, 5, 8, 5}, 0, -1, kClipRight, {},
     ClipPiece{10, 5, 8, 5}, ClipPiece{12, 5, 10, 5}},
    {"OnTheLeftEdge", {0, 2, 0, 8}, 0, 1, 0, {}, ClipPiece{0, 2, 0, 8}, {}},
    {"PointInside", {3, 3, 3, 3}, 0, 1, 0, {}, ClipPiece{3, 3, 3, 3}, {}},
    {"PointBelow", {3, 13, 3, 13}, 0, 0, kClipBottom, {}, {}, {}},
    {"AcrossWithWrap", {-2, 5, 12, 5}, 1, 1, kClipLeft | kClipRight, ClipPiece{8, 5, 10, 5},
     ClipPiece{0, 5, 10, 5}, ClipPiece{0, 5, 2, 5}},
    {"CutAtTopAndBottom", {4, -2, 8, 12}, 0, 1, kClipTop | kClipBottom, {},
     ClipPiece{4 + 4.0 * 2 / 14, 0, 4 + 4.0 * 12 / 14, 10}, {}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ClipCase.
void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

class ClipBoxTest : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ClipBoxTest, PiecesDirectionAndFlags) {
  const ClipCase& c = GetParam();
  plotObject& plot = thePlotObject;
  // Marker values, here and in the present flags, show which outputs clipBox writes: all three
  // flags, but only the pieces that are present.
  ClipPiece stale{-99, -99, -99, -99};
  ClipPieces pieces{stale, stale, stale};
  int present1 = 7, present2 = 7, present3 = 7;
  // Reads the flags left by earlier cases, so that the later read reports this call alone.
  plot.clipOK();
  const int direction = plot.clipBox(c.line.x1, c.line.y1, c.line.x2, c.line.y2, 0, 0, 10, 10,
                                     pieces, c.wrap, present1, present2, present3);
  EXPECT_EQ(direction, c.direction);
  EXPECT_EQ(plot.clipOK(), c.flags);
  const std::optional<ClipPiece> expected[3] = {c.left, c.inside, c.right};
  const int present[3] = {present1, present2, present3};
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(present[p], expected[p] ? 1 : 0) << "piece " << p + 1;
    const ClipPiece& want = expected[p] ? *expected[p] : stale;  // unwritten pieces keep theirs
    EXPECT_TRUE(samePiece(pieces[p], want))
        << "piece " << p + 1 << ": " << pieces[p].x1 << "," << pieces[p].y1 << " "
        << pieces[p].x2 << "," << pieces[p].y2;
  }
}

INSTANTIATE_TEST_SUITE_P(Rectangle, ClipBoxTest, ::testing::ValuesIn(kClipCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StitchPathTest, StitchesCrossingTheBorderAreCutThere) {
  struct Case {
    Line line;
    // Stitches are 0.125 long, counted from the uncut start: -1.06 + 9 * 0.125 = 0.065. The stitch
    // from -0.06 to 0.065 is therefore stored as 0 to 0.065, and those wholly outside before it
    // are not stored.
    Line firstStored;
    int flags;
  };
  const Case cases[] = {
      {{-1.06, 5, 3, 5}, {0, 5, 0.065, 5}, kClipLeft},
      {{12.06, 5, 8, 5}, {10, 5, 9.935, 5}, kClipRight},  // still running right to left
      {{4, -0.06, 4, 3}, {4, 0, 4, 0.065}, kClipTop},
  };
  thePlotObject.loadArea(0, 0, 10, 10);
  for (const Case& c : cases) {
    stitch({c.line});
    EXPECT_EQ(stitchAt(1), c.firstStored) << c.line.x1 << "," << c.line.y1;
    EXPECT_EQ(thePlotObject.clipOK(), c.flags) << c.line.x1 << "," << c.line.y1;
  }
}

}  // namespace
}  // namespace farnolia
