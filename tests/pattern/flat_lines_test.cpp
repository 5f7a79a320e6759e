/*
 * Tests how pattern segments are flattened into straight rows, and how joined segments are grouped
 * into runs. A test builds segments, flattens one or the whole pattern, then reads the 1-based row
 * table and the run records. A run's FirstPrimitive and LastPrimitive are zero-based segment
 * indexes, not row numbers, so they can differ from the row counts. The last test covers the pick
 * radius, which is derived from a picture's scale.
 */
#include "pattern/flat_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "pattern/arc_flattener.h"
#include "pattern/flat_sections.h"
#include "pattern/segment_store.h"
#include "patterneditor/tools/optimize_view.h"
#include "platform/picture.h"
#include "pattern_edit_fixture.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

class FlatLinesTest : public PatternStoreTest {
 protected:
  void SetUp() override { theArcFlattener.initFlattener(); }

  static Segment make(int type, float x1, float y1, float hx1, float hy1, float hx2, float hy2,
                      float x2, float y2, std::int32_t colour = 0) {
    Segment s;
    s.makeSeg(type, x1, y1, hx1, hy1, hx2, hy2, x2, y2, colour);
    return s;
  }
  static Segment line(float x1, float y1, float x2, float y2) {
    return make(ltLine, x1, y1, 0, 0, 0, 0, x2, y2);
  }
  static void setPattern(std::initializer_list<Segment> segments) {
    adjustSegmentCount(0);
    for (const Segment& s : segments) appendSegment(s);
  }
};

TEST_F(FlatLinesTest, JoinedLineSplineArcParabolaGive151RowsInOneRun) {
  // The line gives 1 row and each of the three curves 50, so the total is 1 + 3 * 50 = 151. Every
  // segment starts where the one before ends, which makes a single run.
  setPattern({
      make(ltLine, 0, 0, 0, 0, 0, 0, 10, 0, 11),
      make(ltSpline, 10, 0, 20, 10, 30, -10, 40, 0, 22),
      make(ltArc, 40, 0, 50, 8, 50, 8, 60, 0, 33),
      make(ltParabola, 60, 0, 70, 5, 70, 5, 80, 3, 44),
  });
  // A leftover highlight is planted to show that flattening resets it to 0.
  highlightedMarkerSection = 4;
  flattenPattern();

  ASSERT_EQ(flatLineCount, 151);
  EXPECT_EQ(flatLines(1).x1, 0.0);
  EXPECT_EQ(flatLines(151).x2, 80.0);
  EXPECT_EQ(flatLines(151).y2, 3.0);
  // The comparison is exact on purpose: neighbouring rows must share the very same end point, both
  // inside a curve and across two segments.
  for (std::int32_t r = 2; r <= 151; ++r) {
    ASSERT_EQ(flatLines(r).x1, flatLines(r - 1).x2) << "row " << r;
    ASSERT_EQ(flatLines(r).y1, flatLines(r - 1).y2) << "row " << r;
  }
  // The line takes row 1, the spline rows 2 to 51, the arc 52 to 101 and the parabola 102 to 151.
  const std::int32_t firstRowOf[] = {1, 2, 52, 102};
  const std::int32_t colourOf[] = {11, 22, 33, 44};
  for (int s = 0; s < 4; ++s) EXPECT_EQ(flatLines(firstRowOf[s]).colour, colourOf[s]) << s;
  EXPECT_EQ(flatLines(151).colour, 44);
  EXPECT_EQ(patternSections(1).FirstPrimitive, 0.0f);
  EXPECT_EQ(patternSections(1).LastPrimitive, 3.0f);
  EXPECT_EQ(highlightedMarkerSection, 0);
  EXPECT_FALSE(flatLinesDropped);
}

TEST_F(FlatLinesTest, RowCountPerLineType) {
  struct Case { Segment segment; std::int32_t rows; const char* what; };
  // Both kinds of arc give 50 rows, whether drawn as a circle or, when nearly straight, as a
  // parabola. The hidden, mirror, box side and unknown types give none.
  const Case cases[] = {
      {line(0, 0, 5, 5), 1, "line"},
      {make(ltSpline, 0, 0, 1, 1, 2, 1, 3, 0), 50, "spline"},
      {make(ltArc, 0, 0, 8, 6, 8, 6, 16, 0), 50, "true arc"},
      {make(ltArc, 0, 0, 8, 1, 8, 1, 16, 0), 50, "nearly straight arc"},
      {make(ltParabola, 0, 0, 8, 4, 8, 4, 16, 0), 50, "parabola"},
      {make(ltHidden, 0, 0, 1, 1, 2, 2, 3, 3), 0, "type 3"},
      {make(ltSingleMirror, 0, 0, 1, 1, 2, 2, 3, 3), 0, "single mirror"},
      {make(ltFlippedSingleMirror, 0, 0, 1, 1, 2, 2, 3, 3), 0, "flipped mirror"},
      {make(ltDoubleMirror, 0, 0, 1, 1, 2, 2, 3, 3), 0, "double mirror"},
      {make(ltBoxSide, 0, 0, 1, 1, 2, 2, 3, 3), 0, "box side"},
      {make(99, 0, 0, 1, 1, 2, 2, 3, 3), 0, "unknown type"},
  };
  for (const Case& c : cases) {
    clearFlatLines();
    flattenSegment(c.segment);
    EXPECT_EQ(flatLineCount, c.rows) << c.what;
  }
}

TEST_F(FlatLinesTest, ArcAtOneEighthIsAParabolaAndNudgedOutACircleArc) {
  // Chord (0, 0)-(16, 0); handle 1 two units off the chord is exactly one eighth of it.
  clearFlatLines();
  flattenArc(make(ltArc, 0, 0, 8, 2, 8, 2, 16, 0));
  ASSERT_EQ(flatLineCount, 50);
  for (std::int32_t r = 1; r <= 50; ++r) {
    // The expected curve x * (16 - x) / 32 is 0 at both ends and 8 * 8 / 32 = 2 in the middle,
    // which row 25 of 50 reaches.
    const double x = flatLines(r).x2;
    EXPECT_NEAR(flatLines(r).y2, x * (16 - x) / 32, 1e-4) << "row " << r;
  }
  EXPECT_NEAR(flatLines(25).x2, 8, 1e-5);
  EXPECT_NEAR(flatLines(25).y2, 2, 1e-5);

  const float sagitta = 2.01f;
  // Radius from the half chord 8 and the height 2.01: (64 + 4.04) / 4.02 is about 16.93. The
  // centre lies that far below the top of the arc, at y of about -14.92.
  const double radius = (64 + sagitta * sagitta) / (2 * sagitta);
  const double centreY = sagitta - radius;
  clearFlatLines();
  flattenArc(make(ltArc, 0, 0, 8, sagitta, 8, sagitta, 16, 0));
  ASSERT_EQ(flatLineCount, 50);
  for (std::int32_t r = 1; r <= 50; ++r) {
    EXPECT_NEAR(std::hypot(flatLines(r).x2 - 8, flatLines(r).y2 - centreY), radius, 2e-3)
        << "row " << r;
  }
  EXPECT_EQ(flatLines(50).x2, 16.0);
}

TEST_F(FlatLinesTest, DegenerateArcFlattensAsItsChord) {
  clearFlatLines();
  // Start and end coincide, so there is no chord to measure the bend against; the result is one
  // row of zero length instead of 50.
  flattenArc(make(ltArc, 10, 10, 12, 15, 12, 15, 10, 10));
  ASSERT_EQ(flatLineCount, 1);
  EXPECT_EQ(flatLines(1).x1, 10.0);
  EXPECT_EQ(flatLines(1).y2, 10.0);
}

TEST_F(FlatLinesTest, ABreakInTheLastBitStartsANewRun) {
  // The next float above 10 is the smallest possible gap. Runs are split by exact comparison, so
  // segment 0 stands alone and segments 1 and 2 form the second run.
  const float nudged = std::nextafter(10.0f, 11.0f);
  setPattern({line(0, 0, 10, 5), line(nudged, 5, 20, 5), line(20, 5, 30, 0)});
  flattenPattern();
  EXPECT_EQ(flatLineCount, 3);
  EXPECT_EQ(patternSections(1).FirstPrimitive, 0.0f);
  EXPECT_EQ(patternSections(1).LastPrimitive, 0.0f);
  EXPECT_EQ(patternSections(2).FirstPrimitive, 1.0f);
  EXPECT_EQ(patternSections(2).LastPrimitive, 2.0f);
}

TEST_F(FlatLinesTest, SegmentsWithoutRowsStillSplitRuns) {
  // The hidden segment starts away from (1, 0), which ends the first run, and finishes at (6, 6),
  // where the last line joins it. The second run therefore covers segments 1 to 2 although just
  // one of them has a row.
  setPattern({line(0, 0, 1, 0), make(ltHidden, 5, 5, 0, 0, 0, 0, 6, 6), line(6, 6, 7, 7)});
  flattenPattern();
  EXPECT_EQ(flatLineCount, 2);
  EXPECT_EQ(patternSections(1).LastPrimitive, 0.0f);
  EXPECT_EQ(patternSections(2).FirstPrimitive, 1.0f);
  EXPECT_EQ(patternSections(2).LastPrimitive, 2.0f);
}

TEST_F(FlatLinesTest, MoreThanTenThousandRunsAreAllRecorded) {
  adjustSegmentCount(0);
  const std::int32_t runs = 12000;
  // Lines of length 1 start 3 apart, so no two touch and run n holds segment n - 1.
  for (std::int32_t i = 0; i < runs; ++i) appendSegment(line(i * 3.0f, 0, i * 3.0f + 1, 0));
  flattenPattern();
  EXPECT_EQ(flatLineCount, runs);
  EXPECT_EQ(patternSections(runs).FirstPrimitive, runs - 1.0f);
  EXPECT_EQ(patternSections(runs).LastPrimitive, runs - 1.0f);
  EXPECT_EQ(patternSections(runs - 1).LastPrimitive, runs - 2.0f);
}

TEST_F(FlatLinesTest, EmptyPatternGivesNoRowsAndAnEmptyRun) {
  flatLineCount = 12;
  adjustSegmentCount(0);
  flattenPattern();
  EXPECT_EQ(flatLineCount, 0);
  EXPECT_EQ(patternSections(1).FirstPrimitive, 0.0f);
  // The last index lies before the first, so a loop over the run does nothing.
  EXPECT_EQ(patternSections(1).LastPrimitive, -1.0f);
}

TEST_F(FlatLinesTest, TenThousandSplinesFillTheTableAndTheUserIsToldOnce) {
  adjustSegmentCount(0);
  // 10,000 splines of 50 rows make 500,000, one more than the table takes. The coordinates are
  // quarters, which floats of this size hold exactly, so all splines join into one run.
  for (int i = 0; i < 10000; ++i) {
    const float x = static_cast<float>(i);
    appendSegment(make(ltSpline, x, 0, x + 0.25f, 1, x + 0.75f, 1, x + 1, 0));
  }
  dialogs().expectMessage(
      "Too Many Lines", msgbox::kOk,
      "The pattern has more lines than can be handled; the lines past 499999 were left out.");
  flattenPattern();
  EXPECT_EQ(flatLineCount, kMaxFlatLineCount);
  EXPECT_TRUE(flatLinesDropped);
  EXPECT_NE(flatLines(kMaxFlatLineCount).x2, 10000.0) << "the last spline lost its final row";
  // The last spline starts after 9999 * 50 = 499950 rows, at row 499951, which is the maximum less
  // 48. It keeps 49 of its 50 rows.
  EXPECT_EQ(flatLines(kMaxFlatLineCount - 48).x1, 9999.0);
  // The run still names the last segment, although its rows were cut short.
  EXPECT_EQ(patternSections(1).LastPrimitive, 9999.0f);
  dialogs().verifyAndReset();

  // A later fill that fits says nothing.
  setPattern({line(0, 0, 1, 1)});
  flattenPattern();
  EXPECT_EQ(flatLineCount, 1);
  EXPECT_FALSE(flatLinesDropped);
}

TEST_F(FlatLinesTest, PickRadiusIs165TwipsInTheSurfacesUnits) {
  Picture picture(200, 100);
  picture.Scale(0, 0, 1000, 500);  // 5 units per pixel
  struct Case { int scaleMode; double radius; };
  // At 15 twips per pixel, 165 twips are 11 pixels. Mode 3 gives those pixels, mode 0 multiplies
  // them by the 5 units per pixel to give 55, mode 5 divides the twips by 1440, and mode 1 keeps
  // them.
  const Case cases[] = {{0, 55}, {3, 11}, {5, 165.0 / 1440}, {1, 165}};
  for (const Case& c : cases) {
    setFlattenDisplay(picture, c.scaleMode, 165);
    EXPECT_DOUBLE_EQ(pickRadius, c.radius) << c.scaleMode;
    EXPECT_EQ(flattenPicture, &picture);
  }
}

}  // namespace
}  // namespace farnolia
