#include "print/print_preview.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/printer_surface.h"
#include "print/pattern_selection.h"
#include "print/sheet_printing.h"
#include "print_support.h"
#include "support/temp_folder.h"

namespace farnolia {
namespace {

using print_test::makeSlot;

// Output blocks from (1, 1) to (41, 31): handles of side 2 x 0.25.
class PrintAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setProgramPrinter(std::make_unique<PrinterSurface>(folder_ / "out.pdf"));
    outputExtents = {1, 1, 41, 31, 40, 30};
    resetPrintArea();
    sheetRange = SheetRange{};
    previewMouse = PreviewMouse{};
  }
  void TearDown() override { setProgramPrinter(nullptr); }

  static void drag(int handle, double dx, double dy) {
    previewMouse.areaHandle = handle;
    moveAreaEdge(dx, dy);
  }

  TempFolder folder_;
};

TEST_F(PrintAreaTest, SheetLayoutCoversTheAreaWithWholeTiles) {
  struct Case {
    const char* name;
    int orientation;
    PrintArea area;
    std::int32_t across, down;
    float tileWidth, tileHeight;
  };
  const Case cases[] = {
      {"20 x 20 portrait", 1, {1, 1, 21, 21}, 3, 3, 7, 9.5f},
      {"20 x 20 landscape", 2, {1, 1, 21, 21}, 3, 3, 9.5f, 7},
      {"exactly two tiles wide", 1, {1.5f, 1, 15.5f, 9}, 2, 1, 7, 9.5f},
      {"one 7 x 7 block", 1, {595.5f, 602.5f, 602.5f, 609.5f}, 1, 1, 7, 9.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    programPrinter().setOrientation(c.orientation);
    printArea = c.area;
    layoutSheets(true);
    EXPECT_EQ(sheetLayout.sheetsAcross, c.across);
    EXPECT_EQ(sheetLayout.sheetsDown, c.down);
    EXPECT_EQ(sheetLayout.sheetCount, c.across * c.down);
    EXPECT_EQ(sheetLayout.tileWidth, c.tileWidth);
    EXPECT_EQ(sheetLayout.tileHeight, c.tileHeight);
    EXPECT_EQ(sheetRange.first, 1);
    EXPECT_EQ(sheetRange.last, c.across * c.down);
  }
  // Sheets run along the top row first.
  printArea = {1, 1, 21, 21};
  programPrinter().setOrientation(1);
  layoutSheets(false);
  EXPECT_EQ(sheetColumnOf(3), 2);
  EXPECT_EQ(sheetRowOf(3), 0);
  EXPECT_EQ(sheetColumnOf(4), 0);
  EXPECT_EQ(sheetRowOf(4), 1);
}

TEST_F(PrintAreaTest, HandlesArePickedAtTheEdgeMiddles) {
  const struct {
    double x, y;
    std::int32_t handle;
  } cases[] = {{21, 1.2, 0}, {21, 30.8, 1}, {40.9, 16, 2}, {1.1, 16, 3}, {10, 10, 4}, {0.5, 10, 5}, {21, 0.8, 0}};
  for (const auto& c : cases) {
    previewMouse.pressX = c.x;
    previewMouse.pressY = c.y;
    pickAreaHandle();
    EXPECT_EQ(previewMouse.areaHandle, c.handle) << c.x << ", " << c.y;
  }
}

TEST_F(PrintAreaTest, EdgesStayInsideTheBlocksAndNeverCloserThanAHandle) {
  drag(3, -0.5, 0);  // onto the blocks' edge: refused
  EXPECT_EQ(printArea.left, 1);
  drag(3, 39.8, 0);  // to within a handle of the right edge: refused
  EXPECT_EQ(printArea.left, 1);
  drag(3, 39.7, 0);
  EXPECT_FLOAT_EQ(printArea.left, 40.7f);
  drag(2, -0.25, 0);  // right edge onto left + r: refused
  EXPECT_EQ(printArea.right, 41);
  drag(0, 0, 29.8);
  EXPECT_EQ(printArea.top, 1);
  drag(1, 0, -5);
  EXPECT_EQ(printArea.bottom, 26);

  resetPrintArea();
  printArea = {5, 5, 15, 15};
  drag(4, -4.5, 3);  // x would reach the left edge: only y moves
  EXPECT_EQ(printArea.left, 5);
  EXPECT_EQ(printArea.top, 8);
  EXPECT_EQ(printArea.bottom, 18);
}

TEST_F(PrintAreaTest, FirstAndLastSheetPushEachOther) {
  sheetRange = {2, 3, 6};
  setFirstSheet(5);
  EXPECT_EQ(sheetRange.first, 5);
  EXPECT_EQ(sheetRange.last, 5);
  setLastSheet(1);
  EXPECT_EQ(sheetRange.first, 1);
  EXPECT_EQ(sheetRange.last, 1);
  setLastSheet(9);
  EXPECT_EQ(sheetRange.last, 6);
}

// Three level patterns: a from 0 to 4 at y 1, b from 2 to 8 at y 1.5 (overlapping a), c from
// 20 to 22 at y 10; slot 4 has no lines.
class PatternPickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    patternCount = 0;
    makeSlot(1, {{0, 1, 4, 1}, {4, 1, 4, 1.25}});
    makeSlot(2, {{2, 1.5, 8, 1.5}, {8, 1.5, 8, 0.5}});
    makeSlot(3, {{20, 10, 22, 10}, {22, 10, 22, 11}});
    makeSlot(4, {});
    computePatternCentres();
    selectAllPatterns(0);
  }
  static std::vector<std::int32_t> selected() {
    std::vector<std::int32_t> slotNumbers;
    for (std::int32_t slot = 1; slot <= patternCount; ++slot) {
      if (patternSlot(slot).selectFLAG == 1) slotNumbers.push_back(slot);
    }
    return slotNumbers;
  }
};

TEST_F(PatternPickTest, AClickTogglesThePatternWithTheNearestCentre) {
  EXPECT_EQ(findPatternAt(3.9, 1.1), 1);  // inside both; a's centre is nearer
  EXPECT_EQ(findPatternAt(5, 1.2), 2);
  EXPECT_EQ(findPatternAt(10, 10), -1);
  EXPECT_EQ(findPatternAt(0, 0), -1);  // slot 4's reset extents hold nothing

  selectPatternsInDrag(3.9, 1.1, 4.1, 1.3);  // a drag of 0.2 is a click at its corner
  EXPECT_EQ(selected(), (std::vector<std::int32_t>{1}));
  selectPatternsInDrag(4.1, 1.3, 3.9, 1.1);
  EXPECT_EQ(selected(), std::vector<std::int32_t>{});
  selectPatternsInDrag(30, 30, 30.1, 30.1);
  EXPECT_EQ(selected(), std::vector<std::int32_t>{});
}

TEST_F(PatternPickTest, ABandSelectsWhatItTouchesThenUnselectsIt) {
  patternSlot(2).selectFLAG = 1;
  selectPatternsInDrag(5, 0, 9, 0.5);  // touches only b, which is selected: unselects it
  EXPECT_EQ(selected(), std::vector<std::int32_t>{});
  patternSlot(2).selectFLAG = 1;
  selectPatternsInDrag(-1, 0.9, 20, 10);  // its corner touches c's extents at (20, 10)
  EXPECT_EQ(selected(), (std::vector<std::int32_t>{1, 2, 3}));
  selectPatternsInDrag(-1, 0.9, 20, 10);
  EXPECT_EQ(selected(), std::vector<std::int32_t>{});
  for (std::int32_t slot = 1; slot <= patternCount; ++slot) EXPECT_EQ(patternSlot(slot).OverLap, 0);

  selectAllPatterns(1);
  EXPECT_EQ(selected(), (std::vector<std::int32_t>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace farnolia
