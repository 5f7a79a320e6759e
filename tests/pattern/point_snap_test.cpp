/*
 * Checks two ways of joining points. snapNearbyPoints pulls the last pattern segment, the mirror
 * lines and the outer pattern ends onto points within reach, and does so only while Point Snap is
 * on. snapSelected moves selected vertices onto the first selected one at whatever distance, then
 * clears the selection and redraws. Tests set up pattern and mirrors through the fixture, run one
 * of the two and compare coordinates.
 */
#include "pattern/point_snap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pattern_edit_fixture.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

class PointSnapTest : public PatternEditFixture {
 protected:
  // -1 switches Point Snap on; 0 switches it off.
  PointSnapTest() { editorState.pointSnapOn = -1; }
};

TEST_F(PointSnapTest, PointsJoinWithinFortyInEachAxis) {
  struct Case {
    float dx, dy;
    bool joins;
  };
  // Each axis is compared on its own and 40 itself is out of reach. So (-39, 39) joins although it
  // is about 55 away in a straight line, while (40, 0) does not.
  const Case cases[] = {{39.9f, 0, true},  {40, 0, false}, {30, 30, true},
                        {0, -39.9f, true}, {-40, 5, false}, {-39, 39, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
    setPattern({lineSegment(0, 0, 100, 0), lineSegment(100 + c.dx, c.dy, 300, 200)});
    snapNearbyPoints();
    EXPECT_EQ(patternSegment(1).Vx1, c.joins ? 100.0f : 100.0f + c.dx);
    EXPECT_EQ(patternSegment(1).Vy1, c.joins ? 0.0f : c.dy);
    EXPECT_EQ(plainLineOf(patternSegment(0)), (PlainLine{0, 0, 100, 0})) << "a target never moves";
  }
}

TEST_F(PointSnapTest, AShortLastSegmentIsDroppedOnlyAfterAnother) {
  struct Case {
    std::vector<PlainLine> pattern;
    std::int32_t count;
  };
  // The last segment goes when it spans less than 40: 100 to 139 is dropped, 100 to 140 stays, and
  // zero length is dropped too. A lone segment stays however short it is, so the pattern is not
  // emptied.
  const Case cases[] = {
      {{{0, 0, 39, 0}}, 1},
      {{{0, 0, 100, 0}, {100, 0, 139, 0}}, 1},
      {{{0, 0, 100, 0}, {100, 0, 140, 0}}, 2},
      {{{0, 0, 100, 0}, {100, 0, 100, 0}}, 1},
  };
  for (const Case& c : cases) {
    std::vector<Segment> segments;
    for (const PlainLine& l : c.pattern) segments.push_back(lineSegment(l.x1, l.y1, l.x2, l.y2));
    setPattern(segments);
    snapNearbyPoints();
    EXPECT_EQ(segmentCount(), c.count) << c.pattern.size() << " segments";
  }

  editorState.pointSnapOn = 0;
  setPattern({lineSegment(0, 0, 100, 0), lineSegment(100, 0, 110, 0)});
  snapNearbyPoints();
  EXPECT_EQ(segmentCount(), 2) << "Point Snap off changes nothing";
}

TEST_F(PointSnapTest, TheLastStartSnapsToTheFirstStartOnlyOnceItHasSnapped) {
  struct Case {
    std::string name;
    PlainLine last;
    float x, y;
  };
  // Earlier segments are tried in index order. In the second case (520, 510) reaches the end of 2
  // at (500, 500), and the scan goes on to the start of 5 at (530, 480). In the third case the end
  // has already joined segment 1 at (2000, 1000), so the start's first hit finishes the scan and
  // it stays at (500, 500).
  const Case cases[] = {
      {"near the start of 2 and the end of 5: the start of 2 wins", {5, 5, 800, -800}, 0, 0},
      {"on to the start of 5 after the end of 2", {520, 510, 800, -800}, 530, 480},
      {"the loop stops once both ends have snapped", {520, 510, 2010, 1010}, 500, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Segments 0, 3 and 4 lie out of reach of each tested point and only fill the scan.
    setPattern({lineSegment(1000, 1000, 1100, 1000), lineSegment(2000, 1000, 2100, 1000),
                lineSegment(0, 0, 500, 500), lineSegment(3000, 0, 3100, 0),
                lineSegment(4000, 0, 4100, 0), lineSegment(530, 480, 10, 10),
                lineSegment(c.last.x1, c.last.y1, c.last.x2, c.last.y2)});
    snapNearbyPoints();
    EXPECT_EQ(patternSegment(6).Vx1, c.x);
    EXPECT_EQ(patternSegment(6).Vy1, c.y);
  }
}

TEST_F(PointSnapTest, MirrorZeroNeverMovesAndOnlyTheLaterMirrorOfAPairDoes) {
  addMirrorLine(0, 0, 100, 0, ltSingleMirror);
  addMirrorLine(108, 6, 200, 100, ltSingleMirror);
  addMirrorLine(190, 110, 20, -10, ltSingleMirror);

  snapNearbyPoints();

  EXPECT_EQ(plainLineOf(mirrorSegments(0)), (PlainLine{0, 0, 100, 0}));
  EXPECT_EQ(plainLineOf(mirrorSegments(1)), (PlainLine{100, 0, 200, 100}));
  // Both ends of one mirror can move, each to a different earlier mirror: the start joins mirror 1
  // and the end joins mirror 0.
  EXPECT_EQ(plainLineOf(mirrorSegments(2)), (PlainLine{200, 100, 0, 0}));
}

TEST_F(PointSnapTest, ThePatternEndsJoinTheFirstMirror) {
  addMirrorLine(0, 0, 100, 0, ltSingleMirror);
  setPattern({lineSegment(5, -5, 50, 50), lineSegment(50, 50, 95, 3)});

  snapNearbyPoints();

  // The joint at (50, 50) is 50 away in x from either mirror end, so it stays put.
  EXPECT_EQ(patternLines(), (std::vector<PlainLine>{{0, 0, 50, 50}, {50, 50, 100, 0}}));
}

TEST_F(PatternEditFixture, SnapSelectedMovesEverySelectedEndOntoTheFirst) {
  setPattern({lineSegment(0, 0, 10, 0), lineSegment(30, 5, 60, 0), lineSegment(70, 0, 90, 9)});
  patternSegment(0).SelV2 = nsSelected;
  patternSegment(1).SelV1 = nsSelected;
  patternSegment(2).SelV2 = nsSelected;
  // Only nsSelected takes part. This start is marked nsSelectedGrabbed, so it does not move, and
  // the segment does not count as having both ends selected.
  patternSegment(2).SelV1 = nsSelectedGrabbed;

  snapSelected();

  // The target is the end of segment 0 at (10, 0). The end at (90, 9) moves 80 units, so the 40
  // unit reach does not apply here.
  EXPECT_EQ(patternLines(),
            (std::vector<PlainLine>{{0, 0, 10, 0}, {10, 0, 60, 0}, {70, 0, 10, 0}}));
  EXPECT_EQ(patternSegment(2).SelV1, nsNone) << "the selection is cleared";
  EXPECT_GT(picture.countCalls("Cls"), 0);
}

TEST_F(PatternEditFixture, SnapSelectedMovesAnArcEndByWholeUnits) {
  Segment arc;
  arc.makeSeg(ltArc, 0, 0, -20, 10, -20, 10, -40, 0, kPatternColour);
  setPattern({lineSegment(100, 0, 10.3f, 0), arc});
  patternSegment(0).SelV2 = nsSelected;
  patternSegment(1).SelV1 = nsSelected;

  snapSelected();

  // The arc start goes from 0 by 10, the whole part of 10.3, and so stops 0.3 short of the target
  // instead of landing on it.
  EXPECT_EQ(patternSegment(1).Vx1, 10.0f);
  EXPECT_EQ(patternSegment(1).Vy1, 0.0f);
  EXPECT_EQ(patternSegment(1).Vx2, -40.0f) << "the arc's other end stays";
}

TEST_F(PatternEditFixture, SnapSelectedRefusesBothEndsOfOneSegment) {
  setPattern({lineSegment(0, 0, 10, 0), lineSegment(30, 5, 60, 0)});
  patternSegment(0).SelV2 = nsSelected;
  patternSegment(1).selectSeg();
  // The expected message is registered first because the dialog comes up inside snapSelected.
  dialogs().expectMessage("Snap not Allowed", msgbox::kOk,
                          "Both nodes of the same segment cannot be snapped together.");

  snapSelected();

  EXPECT_EQ(patternLines(), (std::vector<PlainLine>{{0, 0, 10, 0}, {30, 5, 60, 0}}));
  // A refusal keeps the selection and draws nothing, so the user can correct the choice.
  EXPECT_TRUE(patternSegment(1).SegSelected());
  EXPECT_TRUE(picture.recordedCalls().empty());
}

}  // namespace
}  // namespace farnolia
