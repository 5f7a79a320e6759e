/*
 * Checks how a stitch pattern gets from line segments to a normalised point table and on to the
 * cells and the preview that use it. The first tests call segmentsToPoints directly and compare
 * raw points; the PatternReadTest cases read fake pattern files instead. Those reads share one
 * held table, its count and loadedPatternPath, so a read for one block replaces what an earlier
 * one left. The later tests pin down which reserved cell such a read may change and what survives
 * a failed one.
 */
#include "quilt/pattern_points.h"

#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

#include "pattern_file_support.h"
#include "quilt/block_grid.h"
#include "quilt/quilt.h"
#include "quilt/quilt_redraw.h"
#include "quilt/quilt_window.h"
#include "shell/file_helpers.h"
#include "support/scripted_dialogs.h"
#include "support/quilt_fixture.h"

namespace farnolia {
namespace {

using namespace pattern_files;

struct Pt {
  float x;
  float y;
};
// The pen-up pair as it stands in the table, y being the opposite of x. Normalisation passes it
// through unscaled, so it serves for raw and normalised points alike.
constexpr Pt kSep{-100000, 100000};

std::vector<Pt> heldPoints() {
  std::vector<Pt> points;
  for (std::int32_t i = 0; i < pointFillCount; ++i) {
    points.push_back({patternPoints(i).x, patternPoints(i).y});
  }
  return points;
}

// A wrong count returns from this helper before an index can run past the shorter list, but the
// calling test goes on, since a fatal assertion leaves only the function it stands in.
void expectPoints(const std::vector<Pt>& expected, float tolerance = 0) {
  const std::vector<Pt> actual = heldPoints();
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(actual[i].x, expected[i].x, tolerance) << "point " << i;
    EXPECT_NEAR(actual[i].y, expected[i].y, tolerance) << "point " << i;
  }
}

struct ConversionCase {
  const char* name;
  std::vector<Segment> segments;
  std::vector<Pt> points;  // before normalisation
};

TEST(SegmentsToPointsTest, SharedPointsOnceYNegatedSeparatorsAtGaps) {
  // In the third case the hidden segment starts at (1, 0), where the line before it ended, so that
  // point appears once. Its end goes in as (5, -5) because the next line starts elsewhere, and the
  // pen-up follows. The mirror line ends where the next line starts, so it needs neither.
  const ConversionCase cases[] = {
      {"joined lines", {lineSegment(0, 0, 1, 0), lineSegment(1, 0, 1, 1)},
       {{0, 0}, {1, 0}, {1, -1}}},
      {"gap", {lineSegment(0, 0, 1, 0), lineSegment(2, 0, 3, 0)},
       {{0, 0}, {1, 0}, kSep, {2, 0}, {3, 0}}},
      {"type 3 adds its start, and its end at a gap",
       {lineSegment(0, 0, 1, 0), typedSegment(ltHidden, 1, 0, 0, 0, 0, 0, 5, 5),
        lineSegment(2, 2, 3, 2)},
       {{0, 0}, {1, 0}, {5, -5}, kSep, {2, -2}, {3, -2}}},
      {"mirror line adds its start only",
       {typedSegment(ltSingleMirror, 0, 0, 0, 0, 0, 0, 4, 0), lineSegment(4, 0, 4, 2)},
       {{0, 0}, {4, 0}, {4, -2}}},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.name);
    loadSegments(c.segments);
    segmentsToPoints();
    expectPoints(c.points);
  }
}

TEST(SegmentsToPointsTest, CurvesAddTheFlattenersPointsAfterTheStart) {
  theArcFlattener.initFlattener();
  const Segment curves[] = {
      typedSegment(ltSpline, 0, 0, 1, 2, 3, 2, 4, 0),
      typedSegment(ltParabola, 0, 0, 2, 3, 2, 3, 4, 0),
      typedSegment(ltArc, 0, 0, 2, 2, 2, 2, 4, 0),
  };
  for (const Segment& curve : curves) {
    SCOPED_TRACE(curve.linetype);
    PointList expected{};
    const int count = curve.linetype == ltArc
                          ? theArcFlattener.getArc(expected, fmPoints, curve, 50)
                          : theArcFlattener.getSplinePoints(expected, fmPoints, curve, 50);
    ASSERT_GT(count, 2);
    loadSegments({curve});
    segmentsToPoints();
    std::vector<Pt> points{{0, 0}};
    // Entry 0 is skipped because the start point already stands in the list; y changes sign as it
    // does for straight lines.
    for (int k = 1; k < count; ++k) {
      points.push_back({static_cast<float>(expected[k].x), -static_cast<float>(expected[k].y)});
    }
    expectPoints(points);
  }
}

TEST(SegmentsToPointsTest, PointLimitKeepsTheFirstMillionAndSaysSoOnce) {
  theArcFlattener.initFlattener();
  // Each curve adds 50 points after the first start: 20001 * 50 + 1 = 1,000,051, which is 51
  // beyond the limit.
  loadSegments(splineChain(20001));  // 1,000,051 points
  dialogs().expectMessage("Pattern Too Large", msgbox::kOk,
                          "This pattern exceeds 1000000 points and will be clipped");
  segmentsToPoints();
  EXPECT_EQ(pointFillCount, kMaxPatternPoints);
  EXPECT_EQ(dialogs().messageTitles().size(), 1u);
}

class PatternReadTest : public ::testing::Test {
 protected:
  void TearDown() override { forgetQuilt(); }
  void SetUp() override {
    // The count and the path are globals that outlive a test. A path left over from an earlier one
    // could pass for a pattern already held.
    patternPointCount = 0;
    loadedPatternPath.clear();
  }
  FakePatternFiles files;
};

TEST_F(PatternReadTest, NormalisesToUnitDiagonalAndWritesBothReservedCells) {
  // Extents 3 wide and 4 high, with a pen-up between the two lines.
  const std::string path =
      files.add("box.tpf", {lineSegment(10, 20, 13, 20), lineSegment(12, 24, 13, 24)});
  ASSERT_EQ(loadPatternPoints(path), 1);
  EXPECT_FLOAT_EQ(rawPatternWidth, 3);
  EXPECT_FLOAT_EQ(rawPatternHeight, 4);
  EXPECT_DOUBLE_EQ(patternDiagonal, 5);
  // The centre is (11.5, 22) and the diagonal 5, so the first point (10, 20) becomes (-1.5 / 5, 2
  // / 5) = (-0.3, 0.4), with its y turned over.
  expectPoints({{-0.3f, 0.4f}, {0.3f, 0.4f}, kSep, {0.1f, -0.4f}, {0.3f, -0.4f}}, 1e-6f);
  for (const Block* cell : {&patternSelectionCell(), &clipboardCell()}) {
    EXPECT_FLOAT_EQ(cell->PatWidth, 0.6f);
    EXPECT_FLOAT_EQ(cell->PatHeight, 0.8f);
    // EndToEnd is the horizontal way from the first point to the last, 0.3 - (-0.3) = 0.6; the
    // straight distance would be 1.
    EXPECT_NEAR(cell->EndToEnd, 0.6f, 1e-6f);
    EXPECT_EQ(cell->ScaleH, 1);
    EXPECT_EQ(cell->ScaleV, 1);
  }
  // One less than the entries held: five here, with the pen-up counted, give 4, and the three
  // points of tall.tpf further down give 2.
  EXPECT_EQ(patternSelectionCell().NumPoints, 4);
}

TEST_F(PatternReadTest, LevelLineGetsAUnitHeight) {
  const std::string path = files.add("level.tpf", {lineSegment(5, 7, 7, 7)});
  ASSERT_EQ(loadPatternPoints(path), 1);
  // The width is 2 and the true height 0, so the diagonal is 2 and the ends land at -0.5 and 0.5.
  // The substitute height of 1 does not enter the diagonal, or the ends would lie at about 0.447;
  // it only makes PatHeight 1 / 2.
  expectPoints({{-0.5f, 0}, {0.5f, 0}});
  EXPECT_EQ(rawPatternHeight, 1);
  EXPECT_FLOAT_EQ(patternSelectionCell().PatHeight, 0.5f);
  EXPECT_FLOAT_EQ(patternSelectionCell().PatWidth, 1);
}

TEST_F(PatternReadTest, ReadFillsThePatternSelectionCellAndThePreview) {
  const std::string path = files.add("heart.tpf", {lineSegment(0, 0, 3, 0), lineSegment(3, 0, 3, 4)});
  Picture& preview = quiltWindow.picPattern.picture();
  preview.startRecording();
  readPatternForQuilt(path);
  preview.stopRecording();

  const Block& cell = patternSelectionCell();
  EXPECT_EQ(cell.Pattern, path);
  EXPECT_EQ(loadedPatternPath, path);
  EXPECT_EQ(cell.xOffset, 4);
  EXPECT_EQ(cell.yOffset, 4);
  EXPECT_EQ(cell.Width, 8);
  EXPECT_EQ(cell.Height, 8);
  // 7.6 is 95 percent of the cell's side of 8 and turns unit-diagonal points into quilt units,
  // while ScaleH and ScaleV hold the raw extents.
  EXPECT_FLOAT_EQ(cell.PermaScaleH, 7.6f);
  EXPECT_FLOAT_EQ(cell.PermaScaleV, 7.6f);
  EXPECT_EQ(cell.ScaleH, 3);
  EXPECT_EQ(cell.ScaleV, 4);
  EXPECT_EQ(quiltWindow.txtPatternName, "heart.tpf");

  // The preview: the two lines, fitted at 7.6 around the centre (4, 4), y down again.
  ASSERT_EQ(preview.countCalls("Line"), 2);
  const DrawCall& last = *preview.lastCall("Line");
  // The last line runs from (0.3, 0.4) to (0.3, -0.4) in pattern units. Subtracting y turns it
  // back, so it goes from y = 4 - 3.04 = 0.96 to 7.04 at x = 6.28.
  EXPECT_NEAR(last.args[0], 4 + 7.6 * 0.3, 1e-5);
  EXPECT_NEAR(last.args[1], 4 - 7.6 * 0.4, 1e-5);
  EXPECT_NEAR(last.args[2], 4 + 7.6 * 0.3, 1e-5);
  EXPECT_NEAR(last.args[3], 4 + 7.6 * 0.4, 1e-5);
  EXPECT_EQ(last.color, kBlack);
}

struct FailedReadCase {
  const char* name;
  enum Kind { cancelled, missing, otherExtension, noReader, emptyPattern, allPointsCoincide } kind;
  const char* reason;  // told here, where the file's reader had nothing to say; null: no message
  bool loaded;         // a load ran: the points held before are gone
};

TEST_F(PatternReadTest, FailedReadsKeepTheSelectionItsPreviewAndItsName) {
  const FailedReadCase cases[] = {
      {"cancelled dialog", FailedReadCase::cancelled, nullptr, false},
      {"missing file", FailedReadCase::missing, nullptr, false},
      {"other extension", FailedReadCase::otherExtension, "Only .tpf and .tpx files hold patterns.",
       true},
      {"reader fails (and tells itself)", FailedReadCase::noReader, nullptr, true},
      {"no segments", FailedReadCase::emptyPattern, "It holds no lines.", true},
      {"all points coincide", FailedReadCase::allPointsCoincide,
       "All of its points lie on one spot.", true},
  };
  const std::string good = files.add("good.tpf", {lineSegment(0, 0, 2, 1)});
  for (const FailedReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The good pattern is read anew for each case, because a failed load in the case before may
    // have emptied the table.
    ASSERT_TRUE(readPatternForQuilt(good));
    patternSelectionCell().ScootH = 0.5f;
    // Copied by value, as is the image below, because a reference would change together with the
    // live cell and the comparison would prove nothing.
    const Block before = patternSelectionCell();
    const QImage preview = quiltWindow.picPattern.picture().image();

    std::string path;
    switch (c.kind) {
      case FailedReadCase::cancelled: dialogs().expectOpenFile(""); break;
      case FailedReadCase::missing: path = files.missing("gone.tpf"); break;
      case FailedReadCase::otherExtension: path = files.addUnreadable("notes.txt"); break;
      case FailedReadCase::noReader: path = files.addUnreadable("broken.tpx"); break;
      case FailedReadCase::emptyPattern: path = files.add("empty.tpf", {}); break;
      case FailedReadCase::allPointsCoincide:
        path = files.add("dot.tpf", {lineSegment(2, 2, 2, 2), lineSegment(2, 2, 2, 2)});
        break;
    }
    if (c.reason) {
      dialogs().expectMessage("Pattern Not Read", msgbox::kOk,
                              "The pattern file " + fileNameOf(path) + " could not be read. " +
                                  c.reason +
                                  " Check that it is a pattern file (.tpf or .tpx), or choose "
                                  "another.");
    }
    EXPECT_FALSE(readPatternForQuilt(path));

    const Block& cell = patternSelectionCell();
    EXPECT_EQ(cell.Pattern, good);
    EXPECT_EQ(cell.ScootH, before.ScootH);
    EXPECT_EQ(cell.PermaScaleH, before.PermaScaleH);
    EXPECT_EQ(cell.ScaleH, before.ScaleH);
    EXPECT_EQ(quiltWindow.txtPatternName, "good.tpf");
    EXPECT_TRUE(quiltWindow.picPattern.picture().image() == preview);
    if (c.loaded) {
      // The held points are gone, so the pattern held before must be read again when needed.
      EXPECT_EQ(patternPointCount, 0);
      EXPECT_EQ(loadedPatternPath, "");
    } else {
      EXPECT_GT(patternPointCount, 0);
      EXPECT_EQ(loadedPatternPath, good);
    }
    // Settled inside the loop, so that an unmet expectation is reported under its own case and
    // does not carry over to the next.
    dialogs().verifyAndReset();
  }
}

TEST_F(PatternReadTest, RendererReloadTouchesOnlyTheReservedCellBeingRendered) {
  const std::string tall = files.add("tall.tpf", {lineSegment(0, 0, 3, 0), lineSegment(3, 0, 3, 4)});
  const std::string wide = files.add("wide.tpf", {lineSegment(0, 0, 4, 0), lineSegment(4, 0, 4, 3)});
  readPatternForQuilt(tall);
  blockGrid(0, 0).Pattern = wide;

  ASSERT_TRUE(loadBlockPattern(0, 0));
  EXPECT_EQ(loadedPatternPath, wide);
  EXPECT_FLOAT_EQ(rawPatternWidth, 4);
  // tall is 3 by 4 with diagonal 5, so its PatWidth is 0.6; wide is 4 by 3 and would give 0.8.
  // Finding 0.6 in both cells shows that rendering block (0, 0) wrote to neither.
  EXPECT_FLOAT_EQ(patternSelectionCell().PatWidth, 0.6f);
  EXPECT_FLOAT_EQ(clipboardCell().PatWidth, 0.6f);
  EXPECT_EQ(patternSelectionCell().ScaleH, 3);

  clipboardCell().Pattern = tall;
  ASSERT_TRUE(loadBlockPattern(kClipboardCol, kClipboardRow));
  EXPECT_FLOAT_EQ(clipboardCell().PatWidth, 0.6f);
  EXPECT_EQ(patternSelectionCell().ScaleH, 3);  // untouched: only the clipboard was rendered
  EXPECT_EQ(files.reads(wide), 1);
  // tall is read once for the quilt and again for the clipboard, since wide had taken its place in
  // the table.
  EXPECT_EQ(files.reads(tall), 2);
}

// Two patterns in a quilt, a full redraw: the pattern selection still describes the pattern
// that was read, so a Place copies its sizes and not those of the last block drawn.
TEST_F(PatternReadTest, RedrawOfOtherPatternsKeepsThePatternSelectionSizes) {
  const std::string tall = files.add("tall.tpf", {lineSegment(0, 0, 3, 0), lineSegment(3, 0, 3, 4)});
  const std::string wide = files.add("wide.tpf", {lineSegment(0, 0, 8, 0), lineSegment(8, 0, 8, 1)});
  Quilt& quilt = theQuilt;
  quilt = {};
  quilt.Columns = 2;
  quilt.Rows = 1;
  quilt.BlockWidth = quilt.BlockHeight = 8;
  quilt.Width = 16;
  quilt.Height = 8;
  for (int column = 0; column < 2; ++column) {
    Block& block = blockGrid(column, 0);
    block.Left = column * 8.0f;
    block.Right = block.Left + 8;
    block.Bottom = 8;
    block.Width = block.Height = 8;
    block.xOffset = block.Left + 4;
    block.yOffset = 4;
    block.FlipH = block.FlipV = 1;
    block.ScaleH = block.ScaleV = 1;
    block.PermaScaleH = block.PermaScaleV = 7.6f;
    block.Qty = 1;
  }
  blockGrid(0, 0).Pattern = tall;
  blockGrid(1, 0).Pattern = wide;
  readPatternForQuilt(tall);

  redrawQuilt();

  const Block& selection = patternSelectionCell();
  EXPECT_FLOAT_EQ(selection.PatWidth, 0.6f);
  EXPECT_FLOAT_EQ(selection.PatHeight, 0.8f);
  EXPECT_EQ(selection.NumPoints, 2);
  EXPECT_EQ(selection.ScaleH, 3);
  EXPECT_EQ(files.reads(wide), 1);
}

TEST_F(PatternReadTest, FailedReloadDrawsNothingAndIsNotRetried) {
  const std::string good = files.add("good.tpf", {lineSegment(0, 0, 2, 1)});
  const std::string broken = files.addUnreadable("broken.tpf");
  readPatternForQuilt(good);
  blockGrid(3, 3).Pattern = broken;

  EXPECT_FALSE(loadBlockPattern(3, 3));
  EXPECT_FALSE(loadBlockPattern(3, 3));
  EXPECT_EQ(patternPointCount, 0);
  // The path is recorded although the load failed, and that keeps the second call from opening the
  // file again: the same path with no points means failure. A failed readPatternForQuilt, by
  // contrast, leaves the path blank.
  EXPECT_EQ(loadedPatternPath, broken);
  EXPECT_EQ(files.reads(broken), 1);
}

TEST_F(PatternReadTest, PreviewLiftsThePenAtSeparatorsAndStopsAtATrailingOne) {
  const std::string path = files.add("gap.tpf", {lineSegment(0, 0, 1, 0), lineSegment(3, 0, 4, 0)});
  readPatternForQuilt(path);
  Picture& preview = quiltWindow.picPattern.picture();
  preview.startRecording();
  drawPatternPreview(kPatternSelectionCol, kPatternSelectionRow);
  EXPECT_EQ(preview.countCalls("Line"), 2);  // no line across the gap

  preview.clearRecording();
  // The pattern fills entries 0 to 4, so this pen-up goes into entry 5 and the stale point into
  // entry 6. The count then takes in entry 5 only; drawing that starts a new line after a pen-up
  // without checking the count would pick up the stale point.
  patternPoints(patternPointCount) = {kPenUp, -kPenUp, 0};  // a pen-up as the last point
  patternPoints(patternPointCount + 1) = {9, 9, 0};         // stale
  ++patternPointCount;
  drawPatternPreview(kPatternSelectionCol, kPatternSelectionRow);
  preview.stopRecording();
  EXPECT_EQ(preview.countCalls("Line"), 2);
}

TEST(ClampValueTest, LimitsAndUpdatesItsArgument) {
  struct Row {
    float value, minimum, maximum, expected;
  };
  // The upper limit has the last word, so with the limits crossed in the fourth row 1 is raised to
  // 3 and then cut to 2.
  const Row rows[] = {{5, 0, 4, 4}, {-1, 0, 4, 0}, {2, 0, 4, 2}, {1, 3, 2, 2}};
  for (const Row& row : rows) {
    float value = row.value;
    EXPECT_EQ(clampValue(value, row.minimum, row.maximum), row.expected);
    EXPECT_EQ(value, row.expected);
  }
}

}  // namespace
}  // namespace farnolia
