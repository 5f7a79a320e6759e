/*
 * Checks what redrawPattern and drawNewSegment put on the picture: one image of the pattern per
 * mirror and side, node markers, trim lines, clearing and the optimize view. An image carries the
 * pattern from the frame of mirror 0 to that of another mirror, with turn, scale and, for flipped
 * sides, reflection. Most tests read the picture's recorded calls and pick them out by colour, so
 * each kind of line or circle needs a colour of its own. Two tests compare whole results instead:
 * one with the segments that keepReflections stores, one with the pixels of images drawn singly.
 */
#include "pattern/pattern_redraw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pattern/mirror_baking.h"
#include "pattern_edit_fixture.h"
#include "patterneditor/tools/mirror_tools.h"
#include "patterneditor/tools/optimize_view.h"

namespace farnolia {
namespace {

struct MirrorSpec {
  float x1, y1, x2, y2;
  std::int32_t type;
};

// The comparison is by index and by end, so both the order of the images and the direction of each
// line matter.
struct ImagingCase {
  std::string name;
  std::vector<MirrorSpec> mirrors;
  bool mirrorsDisabled;
  PlainLine segment;
  std::vector<PlainLine> expected;  // in drawing order
};

void PrintTo(const ImagingCase& c, std::ostream* out) { *out << c.name; }

// For the slanted case, mirror 0 is 141.42 long and mirror 1 is 70.71, so the scale is 0.5. The
// point (100, 0) lies 70.71 along mirror 0 and 70.71 to one side of it; halved to 35.36 each and
// flipped to the other side, it lands at (200 - 35.36, 35.36) = (164.64, 35.36). With a mirror 0
// of length 0 there is no ratio to take, so the mirror's own length serves: 5 x 10 = 50, drawn
// from 50 to 100.
const ImagingCase kImagingCases[] = {
    {"no mirrors: the pattern once", {}, false, {0, 0, 50, 0}, {{0, 0, 50, 0}}},
    {"one single-sided mirror: the pattern itself",
     {{0, 0, 100, 0, ltSingleMirror}}, false, {0, 0, 50, 0}, {{0, 0, 50, 0}}},
    {"second mirror turned by 90 degrees",
     {{0, 0, 100, 0, ltSingleMirror}, {100, 0, 100, 100, ltSingleMirror}}, false,
     {0, 0, 50, 0}, {{0, 0, 50, 0}, {100, 0, 100, 50}}},
    {"flipped mirror 0: only the reflection",
     {{0, 0, 100, 0, ltFlippedSingleMirror}}, false, {10, 20, 30, 20}, {{10, -20, 30, -20}}},
    {"double-sided: plain image, then reflection",
     {{0, 0, 100, 0, ltDoubleMirror}}, false, {10, 20, 30, 20},
     {{10, 20, 30, 20}, {10, -20, 30, -20}}},
    {"mirror 0 of length 0: each scale is the mirror's own length",
     {{0, 0, 0, 0, ltSingleMirror}, {50, 50, 55, 50, ltSingleMirror}}, false, {0, 0, 10, 0},
     {{0, 0, 0, 0}, {50, 50, 100, 50}}},
    {"reflection about a slanted mirror 0, carried onto a shorter mirror",
     {{0, 0, 100, 100, ltSingleMirror}, {200, 0, 200, 70.7107f, ltFlippedSingleMirror}}, false,
     {100, 0, 100, 50},
     {{100, 0, 100, 50}, {164.6447, 35.3553, 182.3223, 53.0330}}},
    {"a line type that is no mirror makes no image",
     {{0, 0, 100, 0, ltSingleMirror}, {0, 0, 100, 0, ltLine}}, false, {0, 0, 50, 0},
     {{0, 0, 50, 0}}},
    {"Disable Mirrors: the pattern once, unreflected",
     {{0, 0, 100, 0, ltFlippedSingleMirror}}, true, {10, 20, 30, 20}, {{10, 20, 30, 20}}},
};

class MirrorImagingTest : public PatternEditFixture,
                          public ::testing::WithParamInterface<ImagingCase> {};

TEST_P(MirrorImagingTest, DrawsOneImagePerMirrorAndSide) {
  const ImagingCase& c = GetParam();
  for (const MirrorSpec& m : c.mirrors) addMirrorLine(m.x1, m.y1, m.x2, m.y2, m.type);
  setPattern({lineSegment(c.segment.x1, c.segment.y1, c.segment.x2, c.segment.y2)});
  editorState.chkDisableMirrors = c.mirrorsDisabled;
  editorState.mnuShowVertices = false;

  redrawPattern(kCommonPlotMode);

  const std::vector<PlainLine> drawn = drawnLines(kPatternColour);
  ASSERT_EQ(drawn.size(), c.expected.size());
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    EXPECT_TRUE(nearlyEqual(drawn[i], c.expected[i], 5e-3)) << drawn[i] << " != " << c.expected[i];
  }
  // The count is one even for the cases with two mirrors, so just one of them is drawn as a line
  // in this shade.
  EXPECT_EQ(drawnLines(mirrorShade).size(), c.mirrors.empty() ? 0u : 1u)
      << "mirror 0 is drawn as a line even when mirrors are disabled";
}

INSTANTIATE_TEST_SUITE_P(Mirrors, MirrorImagingTest, ::testing::ValuesIn(kImagingCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(PatternEditFixture, BakedReflectionsAreTheLinesTheRedrawShows) {
  addMirrorLine(0, 0, 100, 0, ltDoubleMirror);
  addMirrorLine(120, 30, 150, 70, ltSingleMirror);
  addMirrorLine(-40, 10, -40, -90, ltFlippedSingleMirror);
  addMirrorLine(10, 10, 60, 35, ltDoubleMirror);
  setPattern(pathThrough({{5, 7}, {40, 22}, {61, -13}, {90, 4}}));
  editorState.mnuShowVertices = false;

  redrawPattern(kCommonPlotMode);
  // The drawn lines are collected before the baking, which removes the mirrors. Sorting without
  // direction is needed because baked reflections are stored last segment first with their ends
  // swapped; the coordinates themselves are compared exactly.
  const std::vector<PlainLine> drawn = sortedUndirected(drawnLines(kPatternColour));
  keepReflections();

  // Three segments times the sides of the four mirrors, 2 + 1 + 1 + 2, give 18.
  ASSERT_EQ(segmentCount(), 3 * (2 + 1 + 1 + 2));
  EXPECT_EQ(drawn, sortedUndirected(patternLines()));
}

// The mirrored redraw as drawn one segment image after another, each imaged whole.
QImage imagesDrawnOneByOne(Picture& picture) {
  // This redirects the editor to the given picture and leaves it there, so the caller has to set
  // PatPic back.
  editorState.PatPic = &picture;
  clearPatternPicture();
  for (std::int32_t k = 0; k < mirrorCount; ++k) drawMirror(k);
  MirrorImager imager;
  const auto drawSide = [&](bool flipped) {
    for (std::int32_t j = 0; j < segmentCount(); ++j) {
      // The imager changes the segment it is given and drawSegment takes none as an argument, so a
      // fresh copy goes into the shared workSegment for each image and the stored pattern stays as
      // it was.
      workSegment.Copy(patternSegment(j));
      if (flipped) {
        imager.flippedImage(workSegment);
      } else {
        imager.plainImage(workSegment);
      }
      drawSegment(picture, kCommonPlotMode);
    }
  };
  for (std::int32_t k = 0; k < mirrorCount; ++k) {
    // The mirror is selected before its type is read or an image is made, as the imager works on
    // the mirror chosen last. A double-sided mirror passes both tests below, plain side first.
    imager.selectMirror(k);
    const std::int32_t type = imager.mirrorType();
    if (type == ltSingleMirror || type == ltDoubleMirror) drawSide(false);
    if (type == ltFlippedSingleMirror || type == ltDoubleMirror) drawSide(true);
  }
  return picture.image();
}

TEST_F(PatternEditFixture, MirroredRedrawHasThePixelsOfEachSegmentImageDrawnAlone) {
  // Slanted and scaled mirrors of every kind, at fractions of a pixel.
  addMirrorLine(-3.3f, 1.7f, 61.9f, 24.35f, ltDoubleMirror);
  addMirrorLine(120.25f, 30.5f, 101.75f, 95.1f, ltSingleMirror);
  addMirrorLine(-40.6f, 10.3f, -80.2f, -90.9f, ltFlippedSingleMirror);
  addMirrorLine(-200.1f, 150.7f, -170.3f, 160.2f, ltDoubleMirror);
  // A zigzag of sub-pixel steps, then a gap, a segment in another colour, a curve, a stroke
  // that goes on from the curve's end with an upright segment, and a line across a gap.
  std::vector<Segment> pattern;
  // Each step is 0.37 wide while y cycles through 0, 0.61 and 1.22, so many joins fall inside one
  // pixel. The zigzag ends at (55.5, 0), which leaves the gap before the next segment at (60, 5).
  for (int i = 0; i < 150; ++i) {
    pattern.push_back(lineSegment(0.37f * i, (i % 3) * 0.61f, 0.37f * (i + 1), ((i + 1) % 3) * 0.61f));
  }
  pattern.push_back(lineSegment(60, 5, 70, 15));
  Segment other = lineSegment(70, 15, 80, 5);
  other.setColor(0x405060);
  pattern.push_back(other);
  Segment curve;
  curve.makeSeg(ltSpline, 80, 5, 90, 30, 100, -20, 110, 5, kPatternColour);
  pattern.push_back(curve);
  pattern.push_back(lineSegment(110, 5, 115.5f, 9.25f));
  pattern.push_back(lineSegment(115.5f, 9.25f, 117, -3));
  pattern.push_back(lineSegment(117, -3, 117, 12.5f));
  pattern.push_back(lineSegment(117, 14, 125, 14));
  setPattern(pattern);
  editorState.mnuShowVertices = false;
  picture.stopRecording();

  redrawPattern(kCommonPlotMode);

  Picture oneByOne(picture.pixelWidth(), picture.pixelHeight());
  // The scale has to equal the fixture's, or the same coordinates would fall on other pixels.
  oneByOne.Scale(-250, -250, 250, 250);
  const QImage expected = imagesDrawnOneByOne(oneByOne);
  // The second picture is local to this test, so the editor must not be left pointing at it.
  editorState.PatPic = &picture;
  // Two blank pictures would also be equal, so the reference is first shown to differ from an
  // empty one.
  EXPECT_NE(expected, Picture(picture.pixelWidth(), picture.pixelHeight()).image()) << "nothing drawn";
  EXPECT_EQ(picture.image(), expected);
}

TEST_F(PatternEditFixture, OnlyThePlainImagesOfMirrorZeroCarryNodeMarkers) {
  addMirrorLine(0, 0, 100, 0, ltDoubleMirror);
  addMirrorLine(0, 100, 100, 100, ltSingleMirror);
  setPattern({lineSegment(10, 20, 30, 20)});
  editorState.mnuShowVertices = true;
  hideNodes = 0;

  redrawPattern(kMousePlotMode);

  // Node circles share one colour for mirrors and pattern, so the two groups are told apart by
  // order alone.
  std::vector<std::array<double, 2>> nodes = circleCentres(ltvoNODECOLOR);
  // The mirrors' own end nodes come first.
  const std::vector<std::array<double, 2>> mirrorEnds = {{0, 0}, {100, 0}, {0, 100}, {100, 100}};
  // This must hold before the iterators step four places on, which would otherwise run past the
  // end.
  ASSERT_GE(nodes.size(), mirrorEnds.size());
  EXPECT_EQ(std::vector(nodes.begin(), nodes.begin() + 4), mirrorEnds);
  const std::vector<std::array<double, 2>> imageNodes(nodes.begin() + 4, nodes.end());
  // The reflection at y = -20 and the image on mirror 1 at y = 120 get no markers. The start
  // vertex also gets a green circle and the end vertex a red one.
  EXPECT_EQ(imageNodes, (std::vector<std::array<double, 2>>{{10, 20}, {30, 20}}));
  EXPECT_EQ(circleCentres(paletteGreen), (std::vector<std::array<double, 2>>{{10, 20}}));
  EXPECT_EQ(circleCentres(paletteRed), (std::vector<std::array<double, 2>>{{30, 20}}));
  EXPECT_EQ(hideNodes, 0);
}

TEST_F(PatternEditFixture, TrimLinesJoinTheGapsOnly) {
  editorState.mnuShowTrimLines = true;
  setPattern({lineSegment(0, 0, 10, 0), lineSegment(20, 0, 30, 0), lineSegment(30, 0, 40, 5)});

  redrawPattern(kCommonPlotMode);

  // Only the jump from 10 to 20 gets a line; segments 1 and 2 meet at (30, 0) and need none.
  EXPECT_EQ(drawnLines(ltvoTRIMLINECOLOR), (std::vector<PlainLine>{{10, 0, 20, 0}}));
  picture.clearRecording();
  editorState.mnuShowTrimLines = false;
  redrawPattern(kCommonPlotMode);
  EXPECT_TRUE(drawnLines(ltvoTRIMLINECOLOR).empty());
}

TEST_F(PatternEditFixture, KeepPictureDrawsOverWithoutClearing) {
  setPattern({lineSegment(0, 0, 10, 0)});
  redrawPattern(kCommonPlotMode);
  // The default redraw starts by clearing, and the recording is then emptied so that this call
  // can't be counted against the second redraw.
  EXPECT_EQ(picture.recordedCalls().front().op, "Cls");
  picture.clearRecording();
  redrawPattern(kMousePlotMode, keepPicture);
  EXPECT_EQ(picture.countCalls("Cls"), 0);
  EXPECT_EQ(drawnLines(kPatternColour).size(), 1u);
}

TEST_F(PatternEditFixture, OptimizeModeShowsOnlyTheOptimizeView) {
  addMirrorLine(0, 0, 100, 0, ltSingleMirror);
  setPattern({lineSegment(0, 0, 10, 0)});
  editorState.EditMode = emOptimize;
  int optimizeViews = 0;
  // The view is reached through a global hook, replaced here by a counter. A mirror and a segment
  // are in place, so the absence of any line shows that the normal drawing is skipped.
  drawOptimizeView = [&] { ++optimizeViews; };

  redrawPattern(kCommonPlotMode);

  EXPECT_EQ(optimizeViews, 1);
  EXPECT_EQ(picture.countCalls("Line"), 0);
  // The hook holds a reference to a local counter and the fixture doesn't reset it, so it has to
  // be emptied before the test ends.
  drawOptimizeView = nullptr;
}

TEST_F(PatternEditFixture, NewSegmentIsDrawnOnEveryMirrorWithNodesOnMirrorZeroOnly) {
  addMirrorLine(0, 0, 100, 0, ltDoubleMirror);
  addMirrorLine(200, 0, 200, 100, ltSingleMirror);
  setPattern({lineSegment(10, 20, 30, 20)});
  editorState.mnuShowVertices = true;
  // The hide flag is set beforehand, yet mirror 0's plain image still gets its markers.
  hideNodes = 1;

  drawNewSegment(0);

  // On mirror 0 the reflection is drawn before the plain image, the reverse of the full redraw.
  // Mirror 1 points up from (200, 0) with the same length, so (10, 20) goes 10 up and 20 to the
  // left, to (180, 10).
  const std::vector<PlainLine> expected = {{10, -20, 30, -20}, {10, 20, 30, 20}, {180, 10, 180, 30}};
  const std::vector<PlainLine> drawn = drawnLines(kPatternColour);
  ASSERT_EQ(drawn.size(), expected.size());
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    EXPECT_TRUE(nearlyEqual(drawn[i], expected[i])) << drawn[i];
  }
  EXPECT_EQ(circleCentres(ltvoNODECOLOR), (std::vector<std::array<double, 2>>{{10, 20}, {30, 20}}))
      << "the marked nodes are those of mirror 0's last image";
  EXPECT_EQ(picture.countCalls("Cls"), 0);
}

}  // namespace
}  // namespace farnolia
