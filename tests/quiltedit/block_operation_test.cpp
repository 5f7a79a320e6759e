/*
 * Exercises the block operations at two levels: blockOperation changes one block by code and
 * value, and applyToSelected runs a code over the selection and records an undo step. A
 * parameterized matrix checks which codes need a pattern or enabled control events, and the
 * remaining tests check the resulting numbers. The operations also read shared globals such as
 * arLockFlag, triangleType and quiltEditControls, so tests set these before the call; the
 * fixture's SetUp restores them for the next test.
 */
#include "quiltedit/block_operation.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "block_op_fixture.h"
#include "quiltedit/block_reset.h"

namespace farnolia::edit_test {
namespace {

// Every block setting the operations can change, in one comparable value.
auto settingsOf(const Block& b) {
  // The guard test sees a change only through this tuple, so a setting left out here could change
  // unnoticed.
  return std::make_tuple(
      b.Pattern,
      std::vector<double>{b.Width, b.Height, b.ScootH, b.ScootV, b.ScaleH, b.ScaleV,
                          b.PermaScaleH, b.PermaScaleV, double(b.FlipH), double(b.FlipV),
                          double(b.Rotate()), double(b.Qty), double(b.NestMode), double(b.ENVT),
                          double(b.ENVB), b.RepT(), b.RepB(), double(b.InvT), double(b.InvB),
                          double(b.Selected), double(b.Merged), double(b.TriangleMode)});
}

// What a code needs before it changes a block: nothing for None, a pattern for P, a pattern and
// control events switched on for PE. NoEffect rows must leave the block alone in all four
// combinations.
enum class Guard { None, P, PE, NoEffect };

struct GuardCase {
  std::int16_t code;
  float value;
  Guard guard;
};

// Each value changes a block that passes the guard (the fixture block has settings that differ
// from what each code sets).
const GuardCase kGuardCases[] = {
    {opDelete, 0, Guard::None},          {opFlipH, 0, Guard::PE},
    {opFlipV, 0, Guard::PE},             {opRotate, 15, Guard::P},
    {opStretchH, 0.25f, Guard::PE},      {opStretchV, 0.25f, Guard::PE},
    {opScootH, 1, Guard::PE},            {opScootV, 1, Guard::PE},
    {opRippleTypeTop, 3, Guard::PE},     {opRippleTypeBottom, 3, Guard::PE},
    {opRippleCountTop, 1, Guard::P},     {opRippleCountBottom, 1, Guard::P},
    {opRippleInvertTop, 0, Guard::PE},   {opRippleInvertBottom, 0, Guard::PE},
    {opRepeatCount, 4, Guard::P},        {opFillMethod, 1, Guard::PE},
    {opMaxH, 1, Guard::PE},              {opMaxV, 1, Guard::PE},
    {opTriangles, 0, Guard::None},       {opSelectMergeRange, 0, Guard::None},
    {opMaxTurnedSide, 0, Guard::PE},     {opAlignEndsH, 0, Guard::PE},
    {opAlignEndsV, 0, Guard::PE},        {opRippleReset, 0, Guard::None},
    {2, 1, Guard::NoEffect},             {9, 1, Guard::NoEffect},
    {-1, 1, Guard::NoEffect},            {201, 1, Guard::NoEffect},
};

class GuardMatrixTest : public QuiltEditTest, public ::testing::WithParamInterface<GuardCase> {};

// One block, with or without a pattern, with the controls' events on or off.
TEST_P(GuardMatrixTest, ActsExactlyWhenTheGuardPasses) {
  const GuardCase& row = GetParam();
  for (const bool withPattern : {false, true}) {
    for (const int events : {0, 1}) {
      // One block serves all four combinations, so the settings left by the previous round must go
      // first.
      clearBlock(1, 1);
      Block& b = blockGrid(1, 1);
      if (withPattern) patterned(1, 1);
      // Settings off their reset values, so that every code with an effect shows it.
      b.ScootH = b.ScootV = 0.5f;
      // A width fill computes 8 / 0.8 / 7.6, about 1.32, so a start of 2 makes the change visible.
      b.ScaleH = b.ScaleV = 2;
      b.ENVT = b.ENVB = rtHills;
      b.setRepT(2);
      b.setRepB(2);
      // The invert rows pass 0, which stores 1, so the start has to be -1.
      b.InvT = b.InvB = -1;
      b.NestMode = nmNested;
      // Block (1, 1) begins at 8 in both directions, so aligning the ends gives 8 - 9 = -1 in
      // place of the 0.5 above.
      b.FirstX = b.FirstY = 9;
      b.LastX = b.LastY = 15;
      triangleType = nmDiagonal1;
      controlEventsOn = static_cast<std::int16_t>(events);
      const auto before = settingsOf(b);

      blockOperation(row.code, 1, 1, row.value);

      // With a pattern and events off, for example, opRotate still acts but opFlipH does not.
      const bool acts =
          row.guard == Guard::None ||
          (withPattern && (row.guard == Guard::P || (row.guard == Guard::PE && events)));
      EXPECT_EQ(settingsOf(b) != before, acts)
          << (withPattern ? "pattern" : "empty") << ", events " << events;
    }
  }
}

// GoogleTest allows no minus sign in a test name and needs each name to be unique, so -1 becomes
// code1000. A second negative code, or a repeated code, would clash.
std::string guardCaseName(const ::testing::TestParamInfo<GuardCase>& info) {
  return "code" + std::to_string(info.param.code < 0 ? 1000 : info.param.code);
}

INSTANTIATE_TEST_SUITE_P(Codes, GuardMatrixTest, ::testing::ValuesIn(kGuardCases), guardCaseName);

TEST_F(QuiltEditTest, ApplyVisitsSelectedBlocksAndAnchorsButNotCoveredCellsThenTakesOneStep) {
  mergeRange(1, 1, 2, 2);
  // The covered cell (2, 1) gets a pattern and a selection too, so only its being covered can keep
  // it from turning.
  for (const auto& [c, r] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{2, 1}, std::pair{3, 2}}) {
    patterned(c, r);
    blockGrid(c, r).Selected = 1;
  }
  patterned(3, 0);  // not selected
  const std::int32_t steps = undoPointer();

  applyToSelected(opRotate, 90);

  EXPECT_EQ(blockGrid(0, 0).Rotate(), 90);
  EXPECT_EQ(blockGrid(1, 1).Rotate(), 90);
  EXPECT_EQ(blockGrid(3, 2).Rotate(), 90);
  EXPECT_EQ(blockGrid(2, 1).Rotate(), 0) << "covered cell";
  EXPECT_EQ(blockGrid(3, 0).Rotate(), 0) << "unselected block";
  EXPECT_EQ(undoPointer(), steps + 1);

  setSelectionGrid("0000/0000/0000");
  applyToSelected(opRotate, 90);
  EXPECT_EQ(undoPointer(), steps + 2) << "a step also when nothing is selected";
}

struct RotateCase {
  std::int16_t start;
  float by;
  std::int16_t expected;
  const char* caption;
};

// Sums at or past a full turn come back by 360: 270 + 90 gives 0 and -300 - 90 gives -30, while
// -90 keeps its sign. Halves go to the even neighbour, 10.5 to 10 and 11.5 to 12.
TEST_F(QuiltEditTest, RotationRoundsHalvesToEvenAndFoldsOnce) {
  const RotateCase cases[] = {
      {0, -90, -90, "-90"}, {270, 90, 0, "0"},    {300, 90, 30, "30"},
      {-300, -90, -30, "-30"}, {10, 0.5f, 10, "10"}, {10, 1.5f, 12, "12"},
  };
  Block& b = patterned(0, 0);
  for (const RotateCase& c : cases) {
    b.setRotate(c.start);
    blockOperation(opRotate, 0, 0, c.by);
    EXPECT_EQ(b.Rotate(), c.expected) << c.start << " + " << c.by;
    EXPECT_EQ(quiltEditControls.lblRotateDeg, c.caption);
  }
}

TEST_F(QuiltEditTest, RippleCountsStopAtHalfAndTheLockCopiesTopToBottom) {
  Block& b = patterned(0, 0);
  b.setRepT(0.5f);
  b.setRepB(3);
  // 0.5 - 0.5 would be 0, so the count stays at its floor of 0.5. The text box shows it with a
  // leading blank and no zero before the point.
  blockOperation(opRippleCountTop, 0, 0, -0.5f);
  EXPECT_EQ(b.RepT(), 0.5f);
  EXPECT_EQ(quiltEditControls.txtTopReps, " .5");
  EXPECT_EQ(b.RepB(), 3) << "bottom not locked";

  // With the lock on, the bottom takes the top's new count, 0.5 + 1 = 1.5, and loses its own 3.
  quiltEditControls.chkBtmEn = 1;
  blockOperation(opRippleCountTop, 0, 0, 1);
  EXPECT_EQ(b.RepT(), 1.5f);
  EXPECT_EQ(b.RepB(), 1.5f);
  EXPECT_EQ(quiltEditControls.txtBtmReps, " 1.5");

  // The lock works one way: 1.5 - 5 stops at 0.5 for the bottom, and the top keeps 1.5.
  blockOperation(opRippleCountBottom, 0, 0, -5);
  EXPECT_EQ(b.RepB(), 0.5f);
  EXPECT_EQ(b.RepT(), 1.5f);
}

// A stretch adds its value to the scale. Under the lock the other axis receives the resulting
// number: V goes from 1.5 to 1.75 and H becomes 1.75 as well, although it was 2.
TEST_F(QuiltEditTest, StretchWithTheAspectLockCopiesTheValueNotTheRatio) {
  Block& b = patterned(0, 0);
  b.ScaleH = 2;
  b.ScaleV = 1;
  blockOperation(opStretchV, 0, 0, 0.5f);
  EXPECT_EQ(b.ScaleH, 2);
  EXPECT_EQ(b.ScaleV, 1.5f);

  arLockFlag = 1;
  blockOperation(opStretchV, 0, 0, 0.25f);
  EXPECT_EQ(b.ScaleV, 1.75f);
  EXPECT_EQ(b.ScaleH, 1.75f);
  blockOperation(opStretchH, 0, 0, -1);
  EXPECT_EQ(b.ScaleH, 0.75f);
  EXPECT_EQ(b.ScaleV, 0.75f);
}

struct FillCase {
  std::int16_t code;
  int byEnds;
  float endToEnd;
  int lock;
  float scaleH;
  float scaleV;
};

// The expected scale is block side / pattern size / fit: 8 / 0.8 / 7.6 is about 1.32 by width and
// 8 / 0.6 / 7.6 about 1.75 by ends. The by-ends box has no bearing on opMaxV, which divides by the
// height 0.5.
TEST_F(QuiltEditTest, FillsStretchThePatternToTheBlock) {
  // Block 8 wide, 8 high, fit 7.6; pattern 0.8 x 0.5.
  const float fit = 7.6f;
  const FillCase cases[] = {
      {opMaxH, 0, 0.6f, 0, 8 / 0.8f / fit, 3},
      {opMaxH, 1, 0.6f, 0, 8 / 0.6f / fit, 3},
      {opMaxH, 1, 0, 0, 8 / 0.8f / fit, 3},  // ends one above the other: the width
      {opMaxH, 0, 0.6f, 1, 8 / 0.8f / fit, 8 / 0.8f / fit},
      {opMaxV, 1, 0.6f, 0, 3, 8 / 0.5f / fit},
      {opMaxV, 0, 0.6f, 1, 8 / 0.5f / fit, 8 / 0.5f / fit},
      {opMaxTurnedSide, 1, 0.6f, 0, 8 / 0.6f / fit, 3},
  };
  for (const FillCase& c : cases) {
    Block& b = patterned(0, 0);
    b.EndToEnd = c.endToEnd;
    // No case computes 3, so an axis still at 3 was left untouched.
    b.ScaleH = b.ScaleV = 3;
    quiltEditControls.chkByEnds = c.byEnds;
    arLockFlag = static_cast<std::int16_t>(c.lock);
    blockOperation(c.code, 0, 0, 1);
    EXPECT_FLOAT_EQ(b.ScaleH, c.scaleH) << c.code << " byEnds " << c.byEnds;
    EXPECT_FLOAT_EQ(b.ScaleV, c.scaleV) << c.code << " byEnds " << c.byEnds;
  }
}

// Height 16 differs from width 8, which tells the sides apart: 16 / 0.8 / 7.6 is about 2.63, where
// the width would give half that.
TEST_F(QuiltEditTest, TurnedSideFillUsesTheBlocksHeight) {
  Block& b = patterned(0, 0);
  b.Height = 16;
  blockOperation(opMaxTurnedSide, 0, 0, 0);
  EXPECT_FLOAT_EQ(b.ScaleH, 16 / 0.8f / b.PermaScaleV);
}

struct TriangleCase {
  std::int16_t type;
  std::array<int, 4> boxes;
  int mode;
};

// Box i stands for mask bit 1 << i. Diagonal 1 reads boxes 0 and 2, Diagonal 2 reads 1 and 3, and
// the criss cross reads all four. With boxes {0, 1, 1, 0}, Diagonal 1 ignores box 1 and yields 4.
TEST_F(QuiltEditTest, TriangleTypeTakesTheBoxesThatBelongToIt) {
  const TriangleCase cases[] = {
      {nmDiagonal1, {1, 1, 1, 1}, 1 + 4},
      {nmDiagonal1, {0, 1, 1, 0}, 4},
      {nmDiagonal2, {1, 1, 1, 1}, 2 + 8},
      {nmDiagonal2, {1, 0, 0, 1}, 8},
      {nmCrissCross, {1, 0, 1, 1}, 1 + 4 + 8},
      {0, {1, 1, 1, 1}, 9},  // None keeps the mask
  };
  for (const TriangleCase& c : cases) {
    Block& b = blockGrid(2, 2);  // no pattern needed
    b.TriangleMode = 9;
    b.NestMode = nmNested;
    triangleType = c.type;
    quiltEditControls.optTriDraw = c.boxes;
    blockOperation(opTriangles, 2, 2, 0);
    EXPECT_EQ(b.NestMode, c.type);
    EXPECT_EQ(b.TriangleMode, c.mode) << "type " << c.type;
  }
}

// Stored values can differ from those passed: invert 1 becomes -1, invert 0 becomes 1, and a
// repeat count of 2.5 becomes 2.
TEST_F(QuiltEditTest, SmallSettingsTakeTheirValues) {
  Block& b = patterned(0, 0);
  blockOperation(opRippleTypeTop, 0, 0, 4);
  blockOperation(opRippleTypeBottom, 0, 0, 1);
  blockOperation(opRippleInvertTop, 0, 0, 1);
  blockOperation(opRippleInvertBottom, 0, 0, 0);
  blockOperation(opRepeatCount, 0, 0, 2.5f);
  blockOperation(opFillMethod, 0, 0, 1);
  blockOperation(opFlipV, 0, 0, 0);
  blockOperation(opScootH, 0, 0, 0.25f);
  blockOperation(opScootV, 0, 0, -0.5f);
  EXPECT_EQ(b.ENVT, rtArches);
  EXPECT_EQ(b.ENVB, rtZigZags);
  EXPECT_EQ(b.InvT, -1);
  EXPECT_EQ(b.InvB, 1);
  EXPECT_EQ(b.Qty, 2);
  EXPECT_EQ(b.NestMode, nmToBlockEdges);
  EXPECT_EQ(b.FlipV, -1);
  EXPECT_EQ(b.FlipH, 1);
  EXPECT_EQ(b.ScootH, 0.25f);
  EXPECT_EQ(b.ScootV, -0.5f);

  blockOperation(opRippleReset, 0, 0, 0);
  EXPECT_EQ(std::make_tuple(b.ENVT, b.ENVB, b.RepT(), b.RepB(), b.InvT, b.InvB),
            std::make_tuple(rtNormal, rtNormal, 1.0f, 1.0f, 1, 1));
}

TEST_F(QuiltEditTest, ValuesThatDoNotFitTheirFieldLeaveTheBlockAsItWas) {
  Block& b = patterned(0, 0);
  b.Qty = 3;
  b.ENVT = rtHills;
  b.NestMode = nmNested;
  b.InvT = 1;
  blockOperation(opRepeatCount, 0, 0, 40000);
  blockOperation(opRippleTypeTop, 0, 0, 256);
  blockOperation(opFillMethod, 0, 0, -1);
  blockOperation(opRippleInvertTop, 0, 0, 3);
  blockOperation(opRotate, 0, 0, 1e9f);
  // The first stretch still fits a float and is stored. The second would reach 6e38, beyond the
  // float maximum of about 3.4e38, so the scale stays at 3e38.
  blockOperation(opStretchH, 0, 0, 3e38f);
  blockOperation(opStretchH, 0, 0, 3e38f);
  EXPECT_EQ(b.Qty, 3);
  EXPECT_EQ(b.ENVT, rtHills);
  EXPECT_EQ(b.NestMode, nmNested);
  EXPECT_EQ(b.InvT, 1);
  EXPECT_EQ(b.Rotate(), 0);
  EXPECT_EQ(b.ScaleH, 3e38f);
}

// The edge follows the drawing direction: left or top when the first point is the smaller, right
// or bottom when it is the larger. The anchor spans 8 to 24 across and 0 to 16 down. The second
// round expects 4 and -3, so each alignment replaces the earlier scoot instead of adding to it.
TEST_F(QuiltEditTest, EndAlignmentPutsTheFirstPointOnTheBlocksOwnLeadingEdge) {
  // A merged anchor 16 wide at column 1: its left edge is 8, not column x width.
  mergeRange(1, 0, 2, 1);
  Block& b = patterned(1, 0);
  b.FirstX = 10;
  b.LastX = 20;
  b.FirstY = 14;
  b.LastY = 3;
  blockOperation(opAlignEndsH, 1, 0, 0);
  blockOperation(opAlignEndsV, 1, 0, 0);
  EXPECT_EQ(b.ScootH, 8 - 10);
  EXPECT_EQ(b.ScootV, 16 - 14) << "drawn upwards: the bottom edge";

  b.FirstX = 20;
  b.LastX = 10;
  b.FirstY = 3;
  b.LastY = 14;
  blockOperation(opAlignEndsH, 1, 0, 0);
  blockOperation(opAlignEndsV, 1, 0, 0);
  EXPECT_EQ(b.ScootH, 24 - 20);
  EXPECT_EQ(b.ScootV, 0 - 3);
}

TEST_F(QuiltEditTest, DissolvingARangeLeavesItsCellsPlainEmptyAndSelected) {
  mergeRange(1, 1, 2, 2);
  patterned(1, 1).Selected = 1;
  setSelectionGrid("0000/0110/0110");
  // This must follow setSelectionGrid, which writes 0 to this cell. The block belongs to no range,
  // yet it also loses its pattern and stays selected.
  patterned(0, 0).Selected = 1;

  applyToSelected(opSelectMergeRange, 0);

  EXPECT_EQ(selectionGrid(), "1000/0110/0110");
  for (const auto& [c, r] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{2, 1}, std::pair{2, 2}}) {
    const Block& b = blockGrid(c, r);
    EXPECT_FALSE(b.hasPattern());
    EXPECT_EQ(b.Merged, msNormal);
    EXPECT_EQ(b.Width, 8);
    EXPECT_EQ(b.Right, (c + 1) * 8.0f);
  }
}

}  // namespace
}  // namespace farnolia::edit_test
