/*
 * Checks three ways the set of mirrors changes: keepReflections turns the images the mirrors make
 * into stored segments and drops the mirrors, makeFlakes replaces the mirrors with an even star,
 * and addMirror appends one up to a limit. Each test fills the global pattern and mirror stores
 * through the fixture's helpers, makes the call and reads the same globals back. An expected
 * dialog has to be queued before the call that raises it.
 */
#include "pattern/mirror_baking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pattern_edit_fixture.h"
#include "patterneditor/tools/mirror_tools.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

TEST_F(PatternEditFixture, KeepReflectionsWithoutMirrorsDoesNothing) {
  setPattern({lineSegment(0, 0, 10, 0)});
  patternSegment(0).selectSeg();
  keepReflections();
  EXPECT_EQ(currentBuffer, 0);
  EXPECT_TRUE(patternSegment(0).SegSelected());
  EXPECT_TRUE(picture.recordedCalls().empty());
}

TEST_F(PatternEditFixture, OneSingleSidedMirrorLeavesThePatternAndGoes) {
  addMirrorLine(0, 0, 100, 0, ltSingleMirror);
  // This mirror goes into slot 1 and is then cut off by setting the count back to 1, so only slot
  // 0 is baked and later brought back.
  addMirrorLine(0, 0, 0, 100, ltSingleMirror);
  mirrorCount = 1;
  mirrorHighMark = 1;
  setPattern(pathThrough({{0, 0}, {30, 40}, {70, 10}}));
  patternSegment(1).selectSeg();
  const std::vector<PlainLine> before = patternLines();

  keepReflections();

  EXPECT_EQ(patternLines(), before);
  EXPECT_FALSE(patternSegment(1).SegSelected());
  EXPECT_EQ(mirrorCount, 0);

  restoreLastMirror();
  EXPECT_EQ(mirrorCount, 1) << "the mirror Forward brings the mirror back";
  EXPECT_EQ(plainLineOf(mirrorSegments(0)), (PlainLine{0, 0, 100, 0}));
}

TEST_F(PatternEditFixture, ADoubleSidedMirrorWalksTheReflectionBackwards) {
  addMirrorLine(0, 0, 100, 0, ltDoubleMirror);
  setPattern(pathThrough({{0, 10}, {20, 30}, {40, 10}, {60, 30}}));

  keepReflections();

  // Each reflected segment also has its ends swapped: the last one, (40, 10)-(60, 30), comes first
  // as (60, -30)-(40, -10), so the reflection continues as one joined path to (0, -10).
  EXPECT_EQ(patternLines(), (std::vector<PlainLine>{{0, 10, 20, 30},
                                                    {20, 30, 40, 10},
                                                    {40, 10, 60, 30},
                                                    {60, -30, 40, -10},
                                                    {40, -10, 20, -30},
                                                    {20, -30, 0, -10}}));
}

TEST_F(PatternEditFixture, MirrorsWithoutSegmentsLeaveAnEmptyPattern) {
  addMirrorLine(0, 0, 100, 0, ltDoubleMirror);
  keepReflections();
  EXPECT_EQ(segmentCount(), 0);
  EXPECT_EQ(mirrorCount, 0);
}

TEST_F(PatternEditFixture, ImagesBeyondTheStoreStopAtTheLimitWithItsMessage) {
  addMirrorLine(0, 0, 100, 0, ltDoubleMirror);
  addMirrorLine(0, 0, 0, 100, ltSingleMirror);
  // Two images from the double-sided mirror and one from the single-sided one would make 3 x 25000
  // = 75000 segments, so the store fills up partway through the baking.
  std::vector<Segment> many(25000, lineSegment(0, 0, 10, 10));
  setPattern(many);
  editorState.PatPic = nullptr;  // nothing to see: spare drawing 50,000 segments
  dialogs().expectMessage("Pattern Size Over Limit", msgbox::kOk,
                          "The number of segments in your pattern is over 50000");

  keepReflections();

  EXPECT_EQ(segmentCount(), kMaxPatternSegments);
  EXPECT_EQ(mirrorCount, 0);
}

TEST_F(PatternEditFixture, FlakesAreAStarOfEqualMirrorsFromTheOrigin) {
  editorState.viewBaseHeight = 500;
  editorState.scrFlakes = 4;
  newMirrorType = ltDoubleMirror;
  addMirrorLine(7, 7, 8, 8, ltSingleMirror);

  makeFlakes();

  ASSERT_EQ(mirrorCount, 4);
  EXPECT_EQ(mirrorHighMark, 3);
  // Four flakes stand 360 / 4 = 90 degrees apart, and the tolerance below absorbs rounding in the
  // computed ends.
  const double ends[4][2] = {{200, 0}, {0, 200}, {-200, 0}, {0, -200}};
  for (int k = 0; k < 4; ++k) {
    const Segment& flake = mirrorSegments(k);
    EXPECT_EQ(flake.Vx1, 0.0f);
    EXPECT_EQ(flake.Vy1, 0.0f);
    EXPECT_NEAR(flake.Vx2, ends[k][0], 1e-4) << k;
    EXPECT_NEAR(flake.Vy2, ends[k][1], 1e-4) << k;
    EXPECT_EQ(flake.linetype, ltDoubleMirror);
  }

  editorState.scrFlakes = 1;
  makeFlakes();
  EXPECT_EQ(mirrorCount, 1) << "the flakes are replaced, not added";
}

TEST_F(PatternEditFixture, AddMirrorStopsAtTheLimit) {
  mirrorCount = kMaxMirrors - 1;
  addMirror();
  // The high mark is here the index of the last mirror, one below the count; the refused second
  // call must leave both as they are.
  EXPECT_EQ(mirrorCount, kMaxMirrors);
  EXPECT_EQ(mirrorHighMark, kMaxMirrors - 1);
  dialogs().expectMessage("Mirror Overflow", msgbox::kOk, "You have reached your mirror limit");
  addMirror();
  EXPECT_EQ(mirrorCount, kMaxMirrors);
  EXPECT_EQ(mirrorHighMark, kMaxMirrors - 1);
}

}  // namespace
}  // namespace farnolia
