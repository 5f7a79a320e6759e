/*
 * Gives the quilt its dimensions and fits the cells of the block grid to them. The dialog modes
 * collect the entries in a local QuiltEntries, work out the sides and test them there, and copy
 * them to theQuilt only after both checks pass. Each mode then has the frames arranged and the
 * picture redrawn from theQuilt. setBlockGeometry and fitMergesToQuilt also work from theQuilt's
 * current values, and the merge repair has to follow the geometry, because the geometry sets each
 * cell back to the size of a single block.
 */
#include "quilt/quilt_setup.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "common/number_text.h"
#include "common/rounding.h"
#include "pattern/helpers.h"
#include "platform/program_folder.h"
#include "quilt/block_grid.h"
#include "quilt/pattern_points.h"
#include "quilt/quilt.h"
#include "quilt/quilt_layout.h"
#include "quilt/quilt_redraw.h"
#include "quilt/quilt_window.h"

namespace farnolia {

std::int16_t defaultQuiltRows = 0;
std::string selectedPatternPath;
QuiltSetupLimits quiltSetupLimits;
QuiltSetupEntries quiltSetupEntries;

namespace {

constexpr float kDefaultBlockSide = 8;
constexpr std::int16_t kDefaultColumns = 5;
constexpr const char* kSetupTitle = "Quilt Setup";

// The quilt of the new-quilt dialog, before it is taken into theQuilt.
struct QuiltEntries {
  float blockHeight = 0;
  float blockWidth = 0;
  std::int16_t rows = 0;
  std::int16_t columns = 0;
  float height = 0;
  float width = 0;
};

// The range applies to the rounded value, with halves going to the even number: 0.5 becomes 0 and
// fails. NaN fails both comparisons.
bool isWholeLineCount(double value) {
  const double rounded = roundHalfEven(value);
  return rounded >= kMinQuiltLines && rounded <= kMaxQuiltLines;
}

// Reads the dialog's entries; false (with a message) when they make no quilt.
bool readEntries(QuiltEntries& entries) {
  const QuiltSetupEntries& dialog = quiltSetupEntries;
  const double rows = leadingNumber(dialog.txtRows);
  const double columns = leadingNumber(dialog.txtColumns);
  // Tested while still double, so that the narrowing to 16 bits below only meets values that round
  // to 1..50.
  if (!isWholeLineCount(rows) || !isWholeLineCount(columns)) {
    askUser(kSetupTitle, "Rows and columns must be whole numbers from 1 to 50.", "", "OK", "");
    return false;
  }
  entries.blockHeight = static_cast<float>(leadingNumber(dialog.txtBlockHeight));
  entries.blockWidth = static_cast<float>(leadingNumber(dialog.txtBlockWidth));
  entries.rows = toInt16(rows);
  entries.columns = toInt16(columns);
  entries.height = static_cast<float>(leadingNumber(dialog.txtQuiltHeight));
  entries.width = static_cast<float>(leadingNumber(dialog.txtQuiltWidth));
  return true;
}

// Equal margins: the larger entered side decides the margin on both axes.
void evenOutMargins(QuiltEntries& entries) {
  // The margin is the larger side less the blocks along it. With 5 rows and 4 columns of 8 x 8
  // blocks in a quilt 50 high and 40 wide, the blocks take 40 x 32, the margin is 50 - 40 = 10,
  // and the width becomes 32 + 10 = 42. When both sides are equal, the width decides.
  const float blocksHigh = entries.rows * entries.blockHeight;
  const float blocksWide = entries.columns * entries.blockWidth;
  if (entries.height > entries.width) {
    entries.width = blocksWide + (entries.height - blocksHigh);
  } else {
    entries.height = blocksHigh + (entries.width - blocksWide);
  }
}

// Infinity would pass the comparison with 0 alone, hence the test for a finite value.
bool isPositiveSize(float value) { return std::isfinite(value) && value > 0; }

// Called after evenOutMargins, so it also tests the side that was derived there, which a side
// entered smaller than its blocks can push to 0 or below.
bool sizesArePositive(const QuiltEntries& entries) {
  if (isPositiveSize(entries.blockHeight) && isPositiveSize(entries.blockWidth) &&
      isPositiveSize(entries.height) && isPositiveSize(entries.width)) {
    return true;
  }
  askUser(kSetupTitle, "The quilt and block sizes must be greater than 0.", "", "OK", "");
  return false;
}

// The borders and MaxRowHeight are not among the entries and keep their values here.
void takeEntries(const QuiltEntries& entries) {
  theQuilt.BlockHeight = entries.blockHeight;
  theQuilt.BlockWidth = entries.blockWidth;
  theQuilt.Rows = entries.rows;
  theQuilt.Columns = entries.columns;
  theQuilt.Height = entries.height;
  theQuilt.Width = entries.width;
}

void showQuiltSize() {
  quiltWindow.txtQuiltHeight = formatSingle(theQuilt.Height);
  quiltWindow.txtQuiltWidth = formatSingle(theQuilt.Width);
}

void startNewQuiltName() { quiltWindow.txtQuiltName = kNewQuiltName; }

// defaultQuiltRows is 0 until it is stored, so it must be set before this runs. With 5 rows the
// quilt becomes 40 x 40, exactly its blocks, as both borders are 0.
void setupDefaultQuilt() {
  theQuilt.Columns = kDefaultColumns;
  theQuilt.Rows = defaultQuiltRows;
  theQuilt.BlockHeight = kDefaultBlockSide;
  theQuilt.BlockWidth = kDefaultBlockSide;
  theQuilt.BorderSide = 0;
  theQuilt.BorderTop = 0;
  theQuilt.MaxRowHeight = kDefaultBlockSide;
  theQuilt.Height = theQuilt.Rows * theQuilt.BlockHeight;
  theQuilt.Width = theQuilt.Columns * theQuilt.BlockWidth;
  showQuiltSize();
  startNewQuiltName();
  quiltWindowChanged();
  arrangeQuiltFrames();
  redrawQuilt();
  arrangeQuiltGrid();
}

void relayOutEmptyGrid() {
  arrangeQuiltFrames();
  redrawQuilt();
  arrangeQuiltGrid();
}

// Mode 1: the dialog's blocks without margins, then a fresh grid.
void setupQuiltWithoutMargins() {
  QuiltEntries entries;
  if (!readEntries(entries)) return;
  // Replaces the entered quilt sides by the sums of the blocks, so evenOutMargins finds a margin
  // of 0 and leaves both as they are.
  entries.height = entries.rows * entries.blockHeight;
  entries.width = entries.columns * entries.blockWidth;
  evenOutMargins(entries);
  if (!sizesArePositive(entries)) return;
  takeEntries(entries);
  startNewQuiltName();
  showQuiltSize();
  quiltWindowChanged();
  relayOutEmptyGrid();
}

// Edges of every block with the present borders; patterns are fitted to the blocks' sizes as
// they are before this set-up.
void placeBlocksKeepingPatterns() {
  const float side = theQuilt.BorderSide, top = theQuilt.BorderTop;
  const float width = theQuilt.BlockWidth, height = theQuilt.BlockHeight;
  for (int column = 0; column < theQuilt.Columns; ++column) {
    for (int row = 0; row < theQuilt.Rows; ++row) {
      // Only the edges are written. Width and Height keep their earlier values, which the pattern
      // fit below depends on.
      Block& block = blockGrid(column, row);
      block.Left = column * width + side;
      block.Top = row * height + top;
      block.Right = (column + 1) * width + side;
      block.Bottom = (row + 1) * height + top;
      if (block.hasPattern()) fitPatternToBlock(column, row);
    }
  }
}

// Mode 3: the dialog's quilt, keeping every block's pattern and settings.
void setupQuiltFromDialog() {
  QuiltEntries entries;
  if (!readEntries(entries)) return;
  evenOutMargins(entries);
  if (!sizesArePositive(entries)) return;
  takeEntries(entries);
  startNewQuiltName();
  showQuiltSize();
  placeBlocksKeepingPatterns();
  quiltWindowChanged();
  arrangeQuiltFrames();
  redrawQuilt();
  applyQuiltSize();
}

// Ends in a slash so that a file name can be appended directly, as initQuiltEditor does with
// "TEMPORARY".
std::string workFolderPath(const std::string& name) {
  return (programFolder() / name).string() + "/";
}

}  // namespace

void initQuiltEditor() {
  quiltSetupLimits = {.QMIN = 1,
                      .QMAX = 168,
                      .BLKMIN = 1,
                      .BLKMAX = 36,
                      .BDRMIN = 1,
                      .BDRMAX = 24,
                      .QuiltMaxH = 12};
  quiltWindow.picZoom.Visible = false;
  // Both lists take the names in table order, so the index of an item is its ripple type.
  for (ComboControl* list : {&quiltWindow.cmbEnvTop, &quiltWindow.cmbEnvBtm}) {
    list->List.assign(kRippleTypeNames.begin(), kRippleTypeNames.end());
  }
  loadedPatternPath.clear();
  controlEventsOn = 1;
  selectedPatternPath = workFolderPath("Patterns") + "TEMPORARY";
  setRippleCombo(0, rtNormal);
  setRippleCombo(1, rtNormal);
}

void setupQuilt(std::int16_t mode) {
  switch (mode) {
    case 0:
      setupDefaultQuilt();
      break;
    case 1:
      setupQuiltWithoutMargins();
      break;
    case 2:
      relayOutEmptyGrid();
      break;
    case 3:
      setupQuiltFromDialog();
      break;
    default:
      break;
  }
}

// Edges are worked out from the cell's index instead of being added up from cell to cell, so
// rounding errors do not pile up. With blocks 8 wide and a side border of 1, column 2 runs from 17
// to 25 with its centre at 21. Width and Height become those of one block even for the anchor of a
// merged range; fitMergesToQuilt widens it again.
void setBlockGeometry(int column, int row) {
  Block& block = blockGrid(column, row);
  const float width = theQuilt.BlockWidth, height = theQuilt.BlockHeight;
  const float side = theQuilt.BorderSide, top = theQuilt.BorderTop;
  block.Width = width;
  block.Height = height;
  block.col = static_cast<std::uint8_t>(column);
  block.row = static_cast<std::uint8_t>(row);
  block.Left = column * width + side;
  block.Right = (column + 1) * width + side;
  block.Top = row * height + top;
  block.Bottom = (row + 1) * height + top;
  block.xOffset = column * width + side + width / 2;
  block.yOffset = row * height + top + height / 2;
}

void fitMergesToQuilt() {
  const int columns = theQuilt.Columns, rows = theQuilt.Rows;
  for (int column = 0; column < columns; ++column) {
    for (int row = 0; row < rows; ++row) {
      Block& block = blockGrid(column, row);
      // All old covered marks go before any range is marked again. In a single pass, the cells an
      // anchor had just covered would be reset when the loop reached them. Cells that no range
      // reaches any more stay normal.
      if (block.Merged == msCovered) block.Merged = msNormal;
      // A range that ended at column 6 ends at column 4 once the quilt has only 5 columns.
      if (block.MergeCol > columns - 1) block.MergeCol = static_cast<std::uint8_t>(columns - 1);
      if (block.MergeRow > rows - 1) block.MergeRow = static_cast<std::uint8_t>(rows - 1);
    }
  }
  for (int column = 0; column < columns; ++column) {
    for (int row = 0; row < rows; ++row) {
      Block& anchor = blockGrid(column, row);
      // Cells are visited in the order in which ranges extend, so an anchor lying inside an
      // earlier range is already marked covered here and is passed over.
      if (anchor.Merged != msAnchor) continue;
      for (int c = column; c <= anchor.MergeCol; ++c) {
        for (int r = row; r <= anchor.MergeRow; ++r) {
          if (c == column && r == row) continue;
          Block& covered = blockGrid(c, r);
          covered.Merged = msCovered;
          // MergeCol and MergeRow change their meaning with the state: in an anchor they name the
          // last cell of the range, in a covered cell they lead back to the anchor.
          covered.MergeCol = static_cast<std::uint8_t>(column);
          covered.MergeRow = static_cast<std::uint8_t>(row);
        }
      }
      // Both ends count: an anchor in column 1 with MergeCol 3 spans 3 blocks, 24 inches at a
      // block width of 8.
      anchor.Width = (anchor.MergeCol - column + 1) * theQuilt.BlockWidth;
      anchor.Height = (anchor.MergeRow - row + 1) * theQuilt.BlockHeight;
    }
  }
}

}  // namespace farnolia
