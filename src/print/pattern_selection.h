#pragma once

// Choosing the patterns to print on the print preview: each pattern slot is drawn from its
// stitch file, selected ones dark and the others light; a click toggles the pattern with the
// nearest centre, a band selects the unselected patterns it touches or, touching only selected
// ones, unselects them; All and None set every slot. The stitched selection is drawn the same
// way, its stitches alternating between the two colours while Show Stitches is ticked.

#include <cstdint>

namespace farnolia {

// The "Show Stitches" box of the wizard (ticked at start).
extern bool showStitchesTicked;
// Flips at every line drawn; never reset, so the alternation carries on between drawings.
extern std::int32_t previewLineToggle;

void selectAllPatterns(std::int32_t flag);
void redrawPatternPreview();
// mode 0 pattern mode, 1 stitch mode.
void drawPatternFile(std::int32_t slot, std::int32_t mode);
// The preview cleared and the stitched file drawn in stitch mode.
void showStitchedSelection(std::int32_t slot);
// The slot whose extents hold the point strictly and whose centre is nearest; -1 for none.
std::int32_t findPatternAt(double x, double y);
std::int32_t boxesOverlap(double ax1, double ay1, double ax2, double ay2, double bx1, double by1,
                          double bx2, double by2);
void selectPatternsInDrag(double x0, double y0, double x1, double y1);
void clearOverlapMarks();

}  // namespace farnolia
