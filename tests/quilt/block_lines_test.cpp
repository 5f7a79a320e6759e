#include "quilt/block_lines.h"

#include <gtest/gtest.h>

#include <vector>

#include "print/stitch_files.h"
#include "quilt/quilt_window.h"
#include "render_support.h"
#include "support/quilt_fixture.h"
#include "shell/preferences.h"

namespace farnolia {
namespace {

using namespace render_test;

struct Line {
  double x1, y1, x2, y2;
};

// A quilt 10 wide and 10 high; every line is output in the flat-line mode.
class BlockLinesTest : public ::testing::Test {
 protected:
  void TearDown() override { forgetQuilt(); }
  void SetUp() override {
    setQuilt(1, 1, 10, 10);
    clearFlatLines();
    farnPATTERNLINECOLOR = 0x646464;
  }

  static std::vector<Line> output(double x1, double y1, double x2, double y2, int wrap) {
    wrapFLAG = wrap;
    clearFlatLines();
    outputBlockLine(x1, y1, x2, y2, rmFlatLines);
    std::vector<Line> lines;
    for (const FlatLine& row : flatRows()) lines.push_back({row.x1, row.y1, row.x2, row.y2});
    return lines;
  }
};

void expectLines(const std::vector<Line>& actual, const std::vector<Line>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_DOUBLE_EQ(actual[i].x1, expected[i].x1) << "line " << i;
    EXPECT_DOUBLE_EQ(actual[i].y1, expected[i].y1) << "line " << i;
    EXPECT_DOUBLE_EQ(actual[i].x2, expected[i].x2) << "line " << i;
    EXPECT_DOUBLE_EQ(actual[i].y2, expected[i].y2) << "line " << i;
  }
}

TEST_F(BlockLinesTest, WrappedPiecesFollowThePen) {
  // Running right: the wrapped left part first, then the inside part.
  expectLines(output(-1, 5, 2, 5, 1), {{9, 5, 10, 5}, {0, 5, 2, 5}});
  // Running left: the inside part first (from 2 to 0), then the wrapped part (from 10 to 9).
  expectLines(output(2, 5, -1, 5, 1), {{2, 5, 0, 5}, {10, 5, 9, 5}});
  // Across the whole quilt both ways: 1-2-3 and 3-2-1.
  expectLines(output(-2, 1, 12, 1, 1), {{8, 1, 10, 1}, {0, 1, 10, 1}, {0, 1, 2, 1}});
  expectLines(output(12, 1, -2, 1, 1), {{2, 1, 0, 1}, {10, 1, 0, 1}, {10, 1, 8, 1}});
}

TEST_F(BlockLinesTest, WithoutWrapOnlyTheInsidePartIsKept) {
  expectLines(output(-1, 5, 2, 5, 0), {{0, 5, 2, 5}});
  expectLines(output(12, 1, -2, 1, 0), {{10, 1, 0, 1}});
  // Any wrap value but 1 keeps the inside part alone.
  expectLines(output(-2, 1, 12, 1, 2), {{0, 1, 10, 1}});
  expectLines(output(-2, 1, 12, 1, -1), {{0, 1, 10, 1}});
}

TEST_F(BlockLinesTest, LinesInsideOrCutAwayAboveAndBelow) {
  expectLines(output(1, 2, 3, 4, 1), {{1, 2, 3, 4}});
  EXPECT_EQ(flatLines(1).colour, 0x646464);
  expectLines(output(1, -3, 8, -1, 1), {});
  expectLines(output(1, 11, 8, 12, 1), {});
  expectLines(output(-5, 2, -1, 3, 0), {});
  // Wholly left of the quilt with wrap on: moved in whole.
  expectLines(output(-5, 2, -1, 3, 1), {{5, 2, 9, 3}});
}

TEST_F(BlockLinesTest, StageGetsThePiecesAndZoomOnlyWhileZoomed) {
  wrapFLAG = 1;
  Picture& stage = quiltWindow.picStage.picture();
  Picture& zoom = quiltWindow.picZoom.picture();
  stage.startRecording();
  zoom.startRecording();

  zoomOffFlag = 1;
  outputBlockLine(-1, 5, 2, 5, rmStage);
  EXPECT_EQ(stage.countCalls("Line"), 2);
  EXPECT_EQ(zoom.countCalls("Line"), 0);
  EXPECT_EQ(flatLineCount, 0);

  zoomOffFlag = 0;
  outputBlockLine(1, 1, 4, 4, rmStage);
  EXPECT_EQ(stage.countCalls("Line"), 3);
  ASSERT_EQ(zoom.countCalls("Line"), 1);
  const DrawCall* drawn = zoom.lastCall("Line");
  EXPECT_EQ(drawn->args, (std::vector<double>{1, 1, 4, 4}));
  EXPECT_EQ(drawn->color, 0x646464);

  outputBlockLine(1, -5, 4, -4, rmStage);  // above the quilt: nothing
  EXPECT_EQ(stage.countCalls("Line"), 3);
}

// A run along the quilt's far edges, on a stage that shows just the quilt, ends on pixels past
// the stage's last column and row: it draws what its lines draw one by one.
TEST_F(BlockLinesTest, ARunOnTheQuiltsFarEdgesDrawsWhatItsLinesDraw) {
  const std::vector<float> xs{2, 2, 5, 5.01f, 7, 10, 10, 10, 10, 9.99f, 8, 10, 10, 3};
  const std::vector<float> ys{1, 10, 10, 10, 10, 10, 10, 7, 5, 5, 3, 3, 0, 0};
  Picture& stage = quiltWindow.picStage.picture();
  stage.resize(20, 20);
  stage.Scale(0, 0, 10, 10);
  zoomOffFlag = 1;
  const auto draw = [&](bool lineByLine) {
    stage.Cls();
    if (lineByLine) stage.startRecording();
    BlockLineRun run(rmStage);
    run.path({xs.data(), ys.data(), xs.size()});
    run.flush();
    stage.stopRecording();
    return stage.image().copy();
  };
  const QImage expected = draw(true);
  EXPECT_EQ(draw(false), expected);
  stage.Cls();
  EXPECT_NE(stage.image(), expected);
}

TEST_F(BlockLinesTest, OtherModesOutputNothing) {
  wrapFLAG = 1;
  Picture& stage = quiltWindow.picStage.picture();
  stage.startRecording();
  for (std::int32_t mode : {0, 1, 4, 7}) outputBlockLine(1, 1, 4, 4, mode);
  EXPECT_EQ(stage.countCalls("Line"), 0);
  EXPECT_EQ(flatLineCount, 0);
}

}  // namespace
}  // namespace farnolia
