#pragma once

// Triangle blocks: the triangle panel of the main window (the Block Triangles list, its
// diagonal lines and the four triangle check boxes) and the choice of a triangle type for the
// selected blocks.

#include <array>
#include <cstdint>
#include <string>

namespace farnolia {

// The triangle type the next triangle operation applies: 5 Diagonal 1, 6 Diagonal 2,
// 7 Criss Cross, 0 none.
extern std::int16_t triangleType;

// The state of the triangle panel fraTriangles that the triangle operations read and set; the
// window shows it and binds its controls to it. The values of the four triangle check boxes
// are quiltEditControls.optTriDraw (edit_controls.h); their visibility is kept here.
struct TrianglePanel {
  // The Block Triangles list's text: "None", "Diagonal 1", "Diagonal 2" or "Criss Cross".
  std::string cmbBlockTriangles = "None";
  // optTriDraw(0..3), near the middle of the top, right, bottom and left side of the square.
  std::array<bool, 4> optTriDrawVisible{};
  bool lnTriTlBrVisible = false;  // top-left to bottom-right diagonal
  bool lnTriBrTlVisible = false;  // bottom-left to top-right diagonal
};

extern TrianglePanel trianglePanel;

// The items of the Block Triangles list, in list order, with their triangle types.
inline constexpr std::array<const char*, 4> kBlockTriangleItems = {"None", "Diagonal 1",
                                                                   "Diagonal 2", "Criss Cross"};

// The list's click and the triangle Reset button: the list's text chooses triangleType (an
// unknown text keeps it), the check boxes of that type are shown and all checked, and the
// type is applied to every selected block (one redraw, one undo step).
void setBlockTriangles();

// Checks all four boxes, then shows the diagonals and boxes of triangleType (5, 6 or 7); any
// other type leaves lines and boxes as they are.
void showTriangleChecks();

// A click on triangle check box `index` (0..3) after its Value changed: applies the boxes as
// they stand to every selected block.
void triangleCheckClick(int index);

}  // namespace farnolia
