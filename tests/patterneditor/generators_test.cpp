/*
 * Each test loads the editor state that a generator reads, calls it, and inspects the segments or
 * mirrors left in the stores. The fixture sets both view sizes to 1708, so expected radii, steps
 * and start points are fractions of that number unless a test changes it. Shapes are checked as
 * chains, each piece starting where the previous one ended, and by a few known corners. Several
 * tests first plant stale data, such as an old mirror or selection marks in unused slots, which
 * shows what a generator clears and what it leaves alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "documents/copyright_notes.h"
#include "documents/stacker.h"
#include "pattern/pattern_edit_fixture.h"
#include "patterneditor/tools/mirror_generators.h"
#include "patterneditor/tools/pattern_generators.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

class GeneratorTest : public PatternEditFixture {
 protected:
  GeneratorTest() {
    editorState.viewBaseWidth = 1708;
    editorState.viewBaseHeight = 1708;
  }
  // Compares the floats exactly, so an end that merely comes close to the next start counts as a
  // break in the chain.
  static bool joined(const Segment& a, const Segment& b) { return a.Vx2 == b.Vx1 && a.Vy2 == b.Vy1; }
};

TEST_F(GeneratorTest, BowditchesCloseAfterOneRepetition) {
  struct Case {
    std::int32_t p1, p2, p3, segments;
  };
  const Case cases[] = {{3, 4, 4, 543}, {2, 2, 4, 272}, {1, 4, 2, 545}};
  for (const Case& c : cases) {
    editorState.scrBowditch1 = c.p1;
    editorState.scrBowditch2 = c.p2;
    editorState.scrBowditch3 = c.p3;
    // The previous round's pattern is still stored here, so the segment count also proves
    // replacement: appending would give 543 + 272 = 815 in the second round. The mirror is added
    // anew each time because the generator empties the mirror list.
    addMirrorLine(0, 0, 10, 10, ltSingleMirror);
    makeBowditch();
    EXPECT_EQ(segmentCount(), c.segments) << c.p1 << c.p2 << c.p3;
    EXPECT_EQ(mirrorCount, 0);
    EXPECT_FLOAT_EQ(patternSegment(0).Vx1, bowditchX(0));
    for (std::int32_t i = 1; i < segmentCount(); ++i) {
      ASSERT_TRUE(joined(patternSegment(i - 1), patternSegment(i))) << i;
    }
  }
  EXPECT_FALSE(editorState.mnuShowVertices);
  EXPECT_EQ(editorState.chkShowVerticesCaption, "Show Nodes");
}

TEST_F(GeneratorTest, SpiralStitchIsOneJoinedRunInsideTheRadius) {
  bottomLayer(0) = lineSegment(1, 2, 3, 4);
  bottomLayerCount = 1;
  setPattern({lineSegment(0, 0, 5, 5)});
  addMirrorLine(0, 0, 10, 10, ltSingleMirror);
  // Set by hand to a value other than 0, so that the check for 0 below proves a reset.
  mirrorHighMark = 4;
  patternUndoStack.stackInit(100);

  makeSpiralStitch();

  const double radius = 0.4 * 1708;
  ASSERT_EQ(segmentCount(), 721);
  EXPECT_EQ(plainLineOf(patternSegment(0)).x1, static_cast<float>(radius));
  EXPECT_EQ(patternSegment(0).Vy1, 0.0f);
  for (std::int32_t i = 0; i < 721; ++i) {
    const Segment& s = patternSegment(i);
    if (i > 0) {
      ASSERT_TRUE(joined(patternSegment(i - 1), s)) << i;
    }
    // Measuring the second end is enough: the start of segment 0 is checked above, and each later
    // start equals the end before it. The tolerance covers rounding to float.
    ASSERT_LE(std::hypot(s.Vx2, s.Vy2), radius + 1e-3) << i;
    ASSERT_EQ(s.linetype, ltLine);
    ASSERT_FALSE(s.SelV1 || s.SelV2);
  }
  EXPECT_EQ(mirrorCount, 0);
  EXPECT_EQ(mirrorHighMark, 0);
  EXPECT_EQ(bottomLayerCount, 1);
  EXPECT_EQ(plainLineOf(bottomLayer(0)), (PlainLine{1, 2, 3, 4}));
  EXPECT_EQ(patternUndoStack.stackPointer(), 1);
}

TEST_F(GeneratorTest, PolygonsPreviewThenAddSelectedSides) {
  setPattern({lineSegment(0, 0, 5, 5)});
  patternSegment(0).selectSeg();
  // This square is previewed before the recording is cleared, so the count below covers the second
  // call alone. Drawing the square again beside the hexagon would record 10 lines instead of 6.
  editorState.scrPolygons = 4;
  makePolygon(0);
  editorState.scrPolygons = 6;
  picture.clearRecording();
  makePolygon(0);
  EXPECT_EQ(drawnLines(previewColor).size(), 6u) << "only the newest polygon";
  EXPECT_EQ(segmentCount(), 1) << "a preview stores nothing";

  makePolygon(1);

  ASSERT_EQ(segmentCount(), 7);
  EXPECT_FALSE(patternSegment(0).SegSelected());
  for (std::int32_t k = 1; k <= 6; ++k) {
    const Segment& side = patternSegment(k);
    EXPECT_TRUE(side.SegSelected()) << k;
    EXPECT_NEAR(std::hypot(side.Vx1, side.Vy1), 400, 1e-3) << k;
    if (k > 1) {
      EXPECT_TRUE(joined(patternSegment(k - 1), side)) << k;
    }
  }
  EXPECT_EQ(plainLineOf(patternSegment(1)).x1, 400.0f);
  // The corners lie 400 from the origin, and a hexagon turns 60 degrees per side, so the second
  // corner is (400 x 0.5, 400 x 0.8660) = (200, 346.4102).
  EXPECT_TRUE(nearlyEqual(plainLineOf(patternSegment(1)), {400, 0, 200, 346.4102}, 1e-3));
  EXPECT_EQ(editorState.EditMode, emEdit);
}

TEST_F(GeneratorTest, PolygonsRefuseASideMoreThanTheStoreTakes) {
  editorState.PatPic = nullptr;
  // Leaves room for exactly three segments. Four sides must be refused as a whole, not cut down to
  // the three that fit, while a triangle may fill the store to its limit.
  std::vector<Segment> many(kMaxPatternSegments - 3, lineSegment(0, 0, 5, 5));
  setPattern(many);
  editorState.scrPolygons = 4;
  dialogs().expectMessage("Pattern Size Limit", msgbox::kOk);
  makePolygon(1);
  EXPECT_EQ(segmentCount(), kMaxPatternSegments - 3);
  // This slot lies just past the count. A side written before the refusal would show here, since a
  // first side starts at x = 400 and not at 0.
  EXPECT_EQ(patternSegment(kMaxPatternSegments - 3).Vx1, 0.0f) << "nothing written past the count";
  editorState.scrPolygons = 3;
  makePolygon(1);
  EXPECT_EQ(segmentCount(), kMaxPatternSegments);
}

TEST_F(GeneratorTest, TriangleTemplatesFillTheBottomLayerAndPlaceMirrors) {
  picture.Scale(-600, -250, 600, 250);  // twice as wide as high and more: s = 0.9 x 500
  setPattern({lineSegment(0, 0, 5, 5)});
  struct Case {
    std::int32_t index;
    std::vector<PlainLine> mirrors;
  };
  // The triangle has its tip at (0, -225) and its base at y = 225. Index 0 leaves the existing
  // mirror, 1 puts one mirror on the axis, and 2 runs two from the middle of the base to the
  // middles of the slanted sides: halfway between (0, -225) and (450, 225) is (225, 0).
  const Case cases[] = {
      {0, {{7, 7, 8, 8}}},
      {1, {{0, -225, 0, 225}}},
      {2, {{0, 225, -225, 0}, {0, 225, 225, 0}}},
  };
  for (const Case& c : cases) {
    mirrorCount = 0;
    addMirrorLine(7, 7, 8, 8, ltSingleMirror);
    // With one mirror in the list, slot 1 is still unused. Index 2 fills it, and the mark must not
    // carry over to the new mirror.
    mirrorSegments(1).selectSeg();
    bottomLayerCount = 0;
    makeTriangleTemplate(c.index);
    ASSERT_EQ(bottomLayerCount, 3) << c.index;
    std::vector<PlainLine> bottom;
    for (std::int32_t i = 0; i < 3; ++i) bottom.push_back(plainLineOf(bottomLayer(i)));
    EXPECT_EQ(bottom, (std::vector<PlainLine>{{0, -225, 450, 225}, {450, 225, -450, 225},
                                             {-450, 225, 0, -225}}));
    EXPECT_EQ(patternLines(), (std::vector<PlainLine>{{0, 0, 5, 5}})) << "the pattern stays";
    ASSERT_EQ(mirrorCount, static_cast<std::int32_t>(c.mirrors.size())) << c.index;
    for (std::int32_t k = 0; k < mirrorCount; ++k) {
      EXPECT_EQ(plainLineOf(mirrorSegments(k)), c.mirrors[static_cast<std::size_t>(k)]);
      if (c.index > 0) {
        EXPECT_EQ(mirrorSegments(k).linetype, ltDoubleMirror);
        EXPECT_FALSE(mirrorSegments(k).SegSelected());
      }
    }
  }
}

TEST_F(GeneratorTest, PolyMirrorsAreASquareAtHeightThousand) {
  // The width stays at 1708, so the corners at 400 show that the height sets the radius: 0.4 x
  // 1000, where the width would give 683.2.
  editorState.viewBaseHeight = 1000;
  editorState.scrPolySplines = 4;
  newMirrorType = ltDoubleMirror;
  for (std::int32_t k = 0; k < 4; ++k) mirrorSegments(k).selectSeg();

  makePolyMirrors();

  ASSERT_EQ(mirrorCount, 4);
  const PlainLine square[] = {{400, 0, 0, 400}, {0, 400, -400, 0}, {-400, 0, 0, -400}, {0, -400, 400, 0}};
  for (std::int32_t k = 0; k < 4; ++k) {
    const Segment& m = mirrorSegments(k);
    EXPECT_TRUE(nearlyEqual(plainLineOf(m), square[k], 1e-3)) << plainLineOf(m);
    EXPECT_EQ(m.linetype, ltSingleMirror);
    EXPECT_FALSE(m.SelV1 || m.SelV2) << "new mirrors start unselected";
    if (k > 0) {
      EXPECT_TRUE(joined(mirrorSegments(k - 1), m));
    }
  }
  EXPECT_EQ(newMirrorType, ltSingleMirror);
  EXPECT_EQ(editorState.EditMode, emEdit);
  EXPECT_TRUE(editorState.mnuShowVertices);
}

// Keeps a copy of the global random source and puts it back in the destructor, also after a failed
// test. Without that, the source installed by the jitter test would outlive the local generator it
// refers to.
class HilbertTest : public GeneratorTest {
 protected:
  HilbertTest() : keptRandom(hilbertRandom) { picture.Scale(0, 0, 1000, 800); }  // start (-500, -400)
  ~HilbertTest() override { hilbertRandom = keptRandom; }
  std::function<double()> keptRandom;
  // Returns copies, so a first run can still be compared after a second one has overwritten the
  // mirror slots.
  std::vector<PlainLine> mirrors() const {
    std::vector<PlainLine> lines;
    for (std::int32_t k = 0; k < mirrorCount; ++k) lines.push_back(plainLineOf(mirrorSegments(k)));
    return lines;
  }
};

TEST_F(HilbertTest, LevelOneGoesDownRightAndUp) {
  editorState.scrStippler = 1;
  makeHilberts();
  // 0.1 x 1708 is 170.8, which puts the start at (-329.2, -229.2). The first mirror runs towards
  // larger y, which is down on the screen.
  const float x0 = static_cast<float>(0.1 * 1708 - 500);
  const float y0 = static_cast<float>(0.1 * 1708 - 400);
  const float step = 1366;  // 0.8 x 1708, rounded
  const std::vector<PlainLine> expected = {{x0, y0, x0, y0 + step},
                                           {x0, y0 + step, x0 + step, y0 + step},
                                           {x0 + step, y0 + step, x0 + step, y0}};
  const std::vector<PlainLine> got = mirrors();
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t k = 0; k < got.size(); ++k) EXPECT_TRUE(nearlyEqual(got[k], expected[k])) << got[k];
  EXPECT_EQ(editorState.lblStippler, "1");
}

TEST_F(HilbertTest, LevelThreeFillsItsSquareAndJitterKeepsTheChain) {
  // Level n visits 4^n points, so level 3 needs 64 - 1 = 63 mirrors on an 8 x 8 grid. Its seven
  // steps per side are 1366.4 / 7 = 195.2, rounded to 195, and 7 x 195 gives the extent of 1365
  // used below.
  editorState.scrStippler = 3;
  makeHilberts();
  ASSERT_EQ(mirrorCount, 63);
  const std::vector<PlainLine> plain = mirrors();
  const double x0 = plain.front().x1, y0 = plain.front().y1;
  for (const PlainLine& m : plain) {
    EXPECT_NEAR(std::hypot(m.x2 - m.x1, m.y2 - m.y1), 195, 1e-3);
    for (double x : {m.x1, m.x2}) {
      ASSERT_TRUE(x >= x0 - 1e-3 && x <= x0 + 1365 + 1e-3) << m;
    }
    for (double y : {m.y1, m.y2}) {
      ASSERT_TRUE(y >= y0 - 1e-3 && y <= y0 + 1365 + 1e-3) << m;
    }
  }
  EXPECT_NEAR(plain.back().x2, x0 + 1365, 1e-3) << "ends at the corner right of the start";
  EXPECT_NEAR(plain.back().y2, y0, 1e-3);
  EXPECT_EQ(mirrorHighMark, 62);

  std::mt19937 seeded(7);
  // The generator is captured by reference so that successive calls advance the same sequence. The
  // fixed seed makes the jitter repeatable.
  hilbertRandom = [&seeded] { return std::uniform_real_distribution<double>(0, 1)(seeded); };
  editorState.scrHilbert = 10;
  makeHilberts();
  ASSERT_EQ(mirrorCount, 63);
  std::int32_t moved = 0;
  for (std::int32_t k = 0; k < 63; ++k) {
    const Segment& m = mirrorSegments(k);
    // 97.5 is half of the 195 step, the farthest a point may stray along either axis at this
    // setting.
    EXPECT_LE(std::fabs(m.Vx2 - plain[k].x2), 97.5 + 1e-3) << k;
    EXPECT_LE(std::fabs(m.Vy2 - plain[k].y2), 97.5 + 1e-3) << k;
    if (m.Vx2 != plain[k].x2) ++moved;
    if (k > 0) {
      EXPECT_TRUE(joined(mirrorSegments(k - 1), m)) << k;
    }
  }
  // At most 62 of the 63 ends can move, because the end of the last mirror is pinned, as is the
  // start of the first.
  EXPECT_GT(moved, 50);
  EXPECT_EQ(plainLineOf(mirrorSegments(0)).x1, plain.front().x1);
  EXPECT_EQ(plainLineOf(mirrorSegments(62)).x2, plain.back().x2);
}

TEST_F(HilbertTest, HilbertsEmptyThePatternButNeverTheBottomLayer) {
  bottomLayer(0) = lineSegment(1, 2, 3, 4);
  bottomLayerCount = 1;
  makeHilberts();  // the pattern and the mirrors were empty already
  EXPECT_EQ(bottomLayerCount, 1);
  EXPECT_EQ(mirrorCount, 3);

  setPattern({lineSegment(0, 0, 5, 5)});
  copyrightText = "(c) someone";
  // The answer must be registered before the call, because the generator asks its question while
  // it runs.
  dialogs().expectMessage("", msgbox::kYes);
  makeHilberts();
  EXPECT_EQ(segmentCount(), 0);
  EXPECT_TRUE(copyrightText.empty());
  EXPECT_EQ(bottomLayerCount, 1);
}

TEST_F(GeneratorTest, GeneratorsDoNothingWhileTheViewHasNoSize) {
  editorState.viewBaseWidth = 0;
  editorState.viewBaseHeight = 0;
  setPattern({lineSegment(0, 0, 5, 5)});
  addMirrorLine(0, 0, 10, 10, ltSingleMirror);
  makeSpiralStitch();
  makeBowditch();
  makePolyMirrors();
  makeHilberts();
  // The triangle template takes its size from the picture's scale and not from the view sizes, so
  // the scale has to be emptied separately.
  picture.Scale(0, 0, 0, 0);
  makeTriangleTemplate(1);
  EXPECT_EQ(patternLines(), (std::vector<PlainLine>{{0, 0, 5, 5}}));
  EXPECT_EQ(mirrorCount, 1);
  EXPECT_EQ(bottomLayerCount, 0);
}

}  // namespace
}  // namespace farnolia
