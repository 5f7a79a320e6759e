/*
 * Fills a row or the whole quilt by calling blockOperation block by block, with a single
 * writeQuiltUndo after the loops.
 */
#include "quiltedit/quick_pantograph.h"

#include "documents/undo_snapshots.h"
#include "quilt/block_grid.h"
#include "quilt/quilt.h"
#include "quilt/quilt_redraw.h"
#include "quiltedit/block_operation.h"
#include "quiltedit/edit_controls.h"
#include "quiltedit/mouse_selection.h"

namespace farnolia {

void quickPantograph() {
  const int a = activeBlock.col;
  const int b = activeBlock.row;
  if (blockGrid(a, b).hasPattern()) {
    // The copy is taken after the reset and the stretch, so the pasted blocks need neither; column
    // a is skipped below because it already holds the result.
    blockOperation(opReset, a, b, 0);
    blockOperation(opMaxH, a, b, 0);
    blockOperation(opCopy, a, b, 0);
    for (int i = 0; i < theQuilt.Columns; ++i) {
      if (i != a) blockOperation(opPaste, i, b, 0);
    }
  }
  redrawQuilt();
  writeQuiltUndo();
}

void autoFillQuilt() {
  if (quiltEditControls.chkAutoFill == 1) {
    for (int c = 0; c < theQuilt.Columns; ++c) {
      for (int r = 0; r < theQuilt.Rows; ++r) blockOperation(opPlace, c, r, 0);
    }
    redrawQuilt();
  }
  writeQuiltUndo();
  quiltEditControls.chkAutoFill = 0;
}

}  // namespace farnolia
