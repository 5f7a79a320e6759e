#pragma once

// The quilt's dimensions and every block's place: the start-up set-up of the quilt editor, the
// default quilt and the quilt of the new-quilt dialog, one block's geometry, and the repair of
// merged ranges after the rows or columns changed.

#include <cstdint>
#include <string>

namespace farnolia {

// The name field's text of a quilt that was never saved or opened.
inline constexpr const char* kNewQuiltName = "New Quilt";

// Row count of the default quilt; start-up stores 5.
extern std::int16_t defaultQuiltRows;
// The pattern last chosen; start-up points it at "TEMPORARY" in the Patterns work folder.
extern std::string selectedPatternPath;

// Public values of the new-quilt dialog that initQuiltEditor stores; its spin controls keep
// quilt sides within QMIN..QMAX and block sides within BLKMIN..QMAX.
struct QuiltSetupLimits {
  float QMIN = 0;
  float QMAX = 0;
  float BLKMIN = 0;
  float BLKMAX = 0;
  float BDRMIN = 0;
  float BDRMAX = 0;
  float QuiltMaxH = 0;
};
extern QuiltSetupLimits quiltSetupLimits;

// The entries of the new-quilt dialog as texts (rows and columns whole numbers, sizes in
// inches). The dialog fills them before it calls setupQuilt with mode 3.
struct QuiltSetupEntries {
  std::string txtRows;
  std::string txtColumns;
  std::string txtQuiltHeight;
  std::string txtQuiltWidth;
  std::string txtBlockHeight;
  std::string txtBlockWidth;
};
extern QuiltSetupEntries quiltSetupEntries;

// Rows and columns of a quilt: 1 .. 50 (the window has 50 select buttons each way).
inline constexpr int kMinQuiltLines = 1;

// Once at start-up, before the default quilt: dialog limits, ripple lists, start values.
void initQuiltEditor();

// Mode 0: the default quilt (5 columns, defaultQuiltRows rows, 8 x 8 in blocks). Mode 3: the
// quilt of quiltSetupEntries, keeping every block's pattern and settings; entries that are not
// numbers, rows or columns outside 1..50 or sizes of 0 or less are refused with a message and
// change nothing. Mode 1 (mode 3's entries without margins) and 2 (re-layout) as well; any other
// mode does nothing.
void setupQuilt(std::int16_t mode);

// Width, Height, col, row, centre and edges of cell (column, row) from the quilt.
void setBlockGeometry(int column, int row);

// Cuts merged ranges to the quilt's rows and columns and marks their covered cells again.
void fitMergesToQuilt();

}  // namespace farnolia
