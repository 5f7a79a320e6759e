/*
 * Turns the chosen list text into triangleType, shows the lines and check boxes of that type, and
 * runs the triangle operation on the selected blocks.
 */
#include "quiltedit/block_triangles.h"

#include "quilt/block.h"
#include "quiltedit/block_operation.h"
#include "quiltedit/edit_controls.h"

namespace farnolia {

std::int16_t triangleType = 0;
TrianglePanel trianglePanel;

namespace {

// The list items with the types they choose, in list order.
constexpr std::int16_t kBlockTriangleTypes[] = {0, nmDiagonal1, nmDiagonal2, nmCrissCross};

}  // namespace

void setBlockTriangles() {
  for (std::size_t i = 0; i < kBlockTriangleItems.size(); ++i) {
    if (trianglePanel.cmbBlockTriangles == kBlockTriangleItems[i]) {
      triangleType = kBlockTriangleTypes[i];
    }
  }
  showTriangleChecks();
  // Comes after showTriangleChecks, so that the operation finds all four boxes checked and not as
  // an earlier click left them.
  applyToSelected(opTriangles, 0);
}

void showTriangleChecks() {
  quiltEditControls.optTriDraw = {1, 1, 1, 1};
  auto show = [](bool tlBr, bool brTl, std::array<bool, 4> boxes) {
    trianglePanel.lnTriTlBrVisible = tlBr;
    trianglePanel.lnTriBrTlVisible = brTl;
    trianglePanel.optTriDrawVisible = boxes;
  };
  switch (triangleType) {
    case nmDiagonal1:
      // The one diagonal from bottom-left to top-right leaves two triangles, so the top and bottom
      // boxes are enough.
      show(false, true, {true, false, true, false});
      break;
    case nmDiagonal2:
      show(true, false, {false, true, false, true});
      break;
    case nmCrissCross:
      show(true, true, {true, true, true, true});
      break;
    default:
      break;
  }
}

void triangleCheckClick(int) { applyToSelected(opTriangles, 0); }

}  // namespace farnolia
