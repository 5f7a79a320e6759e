/*
 * Checks the border that follows a marked outline at the ditch margin, and the drawing of the
 * sewable area's sides. Marked points become the outline in "border1"; updateDitchBorder moves it
 * by the margin into "border2" and changes the stitches with it. Only a closed outline with a
 * margin other than zero gets a border. The plot object and SewParameters are shared by all cases,
 * so each case marks its points and makes the pattern's stitches again before it looks at the
 * border.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machinewindow/sew_parameters.h"
#include "placement_fixture.h"
#include "platform/picture.h"
#include "sewing/placement.h"

namespace farnolia {
namespace {

struct Corner {
  double x, y;
};

struct BorderCase {
  const char* what;
  const char* method;
  std::vector<Corner> marks;  // points 1..n (Multi-Point: marked in order, then closed)
  // Positive moves the border inwards, negative outwards: the 10 by 8 block at 0.5 runs from 0.5
  // to 9.5 across and 0.5 to 7.5 along, and at -0.5 from -0.5 to 10.5 and 8.5.
  float margin;
  int outlineLines;
  bool bordered;               // whether updateDitchBorder makes the border
  std::vector<Corner> border;  // start points of the lines of "border2" when bordered
};

class DitchBorderTest : public PlacementTest {
 protected:
  // mark writes the method and margin into global settings, which would otherwise carry over into
  // later tests.
  void TearDown() override {
    SewParameters = SewSettings{};
    PlacementTest::TearDown();
  }

  static void mark(const BorderCase& c) {
    SewParameters.placementMethod = c.method;
    SewParameters.ditchMargin = c.margin;
    thePlotObject.pointsInit(c.method, "Center");
    const bool multi = std::string(c.method) == "Multi-Point";
    for (std::size_t k = 0; k < c.marks.size(); ++k) {
      if (multi) {
        thePlotObject.addPoint(c.method, 2, c.marks[k].x, c.marks[k].y);
      } else {
        // The marked points count from 1, the case's list from 0.
        thePlotObject.markedPoints[k + 1] = {c.marks[k].x, c.marks[k].y};
      }
    }
    if (multi) thePlotObject.closeMultiPoints();
  }
};

TEST_F(DitchBorderTest, BorderMovedInOrOutByTheDitchMargin) {
  const std::vector<Corner> block = {{0, 0}, {10, 0}, {10, 8}, {0, 8}};
  const std::vector<BorderCase> cases = {
      {"block in", "Block", block, 0.5f, 4, true, {{0.5, 0.5}, {9.5, 0.5}, {9.5, 7.5}, {0.5, 7.5}}},
      {"block out", "Block", block, -0.5f, 4, true,
       {{-0.5, -0.5}, {10.5, -0.5}, {10.5, 8.5}, {-0.5, 8.5}}},
      {"block no margin", "Block", block, 0, 4, false, {}},
      {"four points in", "Four Points", block, 0.5f, 4, true,
       {{0.5, 0.5}, {9.5, 0.5}, {9.5, 7.5}, {0.5, 7.5}}},
      {"multi-point closed", "Multi-Point", block, 0.5f, 4, true,
       {{0.5, 0.5}, {9.5, 0.5}, {9.5, 7.5}, {0.5, 7.5}}},
      {"two points", "Two Points", {{1, 1}, {9, 1}}, 0.5f, 1, false, {}},
      {"one point", "One Point", {{0, 0}, {5, 5}}, 0.5f, 0, false, {}},
  };
  loadBox();
  for (const BorderCase& c : cases) {
    mark(c);
    // Made afresh, because a bordered case before this one has changed the stitches, and the count
    // below must be the pattern's alone.
    thePlotObject.stitcheTate("a");
    const std::int32_t patternStitches = thePlotObject.findArray("stitches")->count;
    // Lines left by an earlier case would be taken for this one's where no border is expected.
    thePlotObject.findArray("border2")->count = 0;
    updateDitchBorder();
    EXPECT_EQ(thePlotObject.findArray("border1")->count, c.outlineLines) << c.what;
    const plotArray& border = *thePlotObject.findArray("border2");
    if (!c.bordered) {
      EXPECT_EQ(border.count, 0) << c.what;
      EXPECT_EQ(thePlotObject.findArray("stitches")->count, patternStitches) << c.what;
      // The result follows the outline, not the border: 1 for the block without a margin and for
      // Two Points, 0 for One Point, which has no outline line.
      EXPECT_EQ(makeDitchBorder(), c.outlineLines > 0 ? 1 : 0) << c.what;
      continue;
    }
    ASSERT_EQ(border.count, static_cast<int>(c.border.size())) << c.what;
    for (int i = 1; i <= border.count; ++i) {
      // Segments are stored in whole thousandths of an inch, hence a tolerance of one and a half
      // of them.
      EXPECT_NEAR(border.entry(i).x1(), c.border[i - 1].x, 0.0015) << c.what << " line " << i;
      EXPECT_NEAR(border.entry(i).y1(), c.border[i - 1].y, 0.0015) << c.what << " line " << i;
    }
    EXPECT_NE(thePlotObject.findArray("stitches")->count, patternStitches) << c.what;
  }
}

TEST_F(DitchBorderTest, FourPointsMarginOutlineAndSewableAreaSides) {
  loadBox();
  thePlotObject.pointsInit("Four Points", "Stretch");
  const Corner square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  for (int k = 0; k < 4; ++k) thePlotObject.markedPoints[k + 1] = {square[k].x, square[k].y};
  thePlotObject.getPointsScale("Four Points", 1);
  const Corner inset[] = {{1, 1}, {9, 1}, {9, 9}, {1, 9}};
  // Entry 0 goes unused; the four corners are at 1 to 4, and the loop below relies on that size.
  ASSERT_EQ(thePlotObject.insetCorners.size(), 5u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(thePlotObject.insetCorners[k + 1].x, inset[k].x, 1e-4) << k;
    EXPECT_NEAR(thePlotObject.insetCorners[k + 1].y, inset[k].y, 1e-4) << k;
  }

  Picture picture(200, 200);
  picture.Scale(0, 0, 20, 20);
  thePlotObject.setDestObj(picture);
  // All four bounds differ, so a side drawn at the wrong bound cannot pass.
  thePlotObject.loadArea(1, 2, 11, 12);
  picture.startRecording();
  const struct {
    int side;
    double x1, y1, x2, y2;
  } sides[] = {{0, 1, 12, 1, 2}, {1, 11, 12, 1, 12}, {2, 11, 2, 11, 12}, {3, 1, 2, 11, 2}};
  for (const auto& s : sides) {
    picture.clearRecording();
    thePlotObject.plotBoldLine(s.side);
    const DrawCall* line = picture.lastCall("Line");
    ASSERT_NE(line, nullptr) << s.side;
    EXPECT_EQ(line->args, (std::vector<double>{s.x1, s.y1, s.x2, s.y2})) << s.side;
    EXPECT_EQ(line->drawWidth, 4) << s.side;
    EXPECT_EQ(line->color, 255) << s.side;
    // The width must be put back after each bold line, or later drawing would come out thick.
    EXPECT_EQ(picture.DrawWidth, 1) << s.side;
  }
  picture.clearRecording();
  // A number that is no side draws nothing and leaves the width alone.
  thePlotObject.plotBoldLine(7);
  EXPECT_EQ(picture.countCalls("Line"), 0);
  EXPECT_EQ(picture.DrawWidth, 1);
}

}  // namespace
}  // namespace farnolia
