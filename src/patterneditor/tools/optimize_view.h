#pragma once

// The Optimize mode's view of the flattened pattern: each section's rows, its number marker,
// its start and end discs, and the trim lines between consecutive sections with a disc at their
// middle; and what lies under the pointer (a junction, a number marker, a section's line). Drawn
// on flattenPicture; the marker radius R is pickRadius.

#include <cstdint>
#include <functional>

namespace farnolia {

// The section (1..sectionCount) whose number marker the Optimize view shows highlighted,
// 0 for none.
extern std::int32_t highlightedMarkerSection;

// Repaints the drawing picture for the Optimize mode. The Optimize tool installs it; while none
// is installed the Optimize mode shows nothing but the cleared picture.
extern std::function<void()> drawOptimizeView;

// The whole view: cleared to the back colour, then section lines, number markers, end discs and
// trim lines, each over the one before. This is what the Optimize tools install above.
void paintOptimizeView();

void drawSectionLines(std::int32_t i);
// Number markers of sections 1..n whose selectFLAG is 1.
void drawOptimizeNumbers(std::int32_t n);
void drawSectionNumberLabel(std::int32_t i);
void drawSectionEnds();
void drawTrimLineMarks();

// Moves the highlight outline to the number marker of section i (0: none).
void highlightSectionNumber(std::int32_t i);
// Makes section i the only section drawn highlighted (0: none); redraws only what changed.
void highlightOptimizeSection(std::int32_t i);
// Pointer-move highlighting at (x, y): junctions, number marker, section line.
void highlightOptimizeItem(double x, double y);

// The first section whose number marker lies closer than R to the point; 0 when none.
std::int32_t hitSectionNumber(double x, double y);
// The first section with a row within 5 units of the point; 0 when none.
std::int32_t hitSectionLine(double x, double y);
// The first row of section i whose line passes within 5 units of the point, the point lying
// closer to both of its ends than the row is long; 0 when none.
std::int32_t distanceToSection(std::int32_t i, double x, double y);
// True when the point lies within R / 2 of the middle of a trim line. Outlines every junction,
// the one under the point in red. With join true the first junction hit is joined (one join per
// call), the pattern rewritten and sectioned again, and one undo snapshot written.
bool hitJunction(double x, double y, bool join);

// Hit codes of hitTestOptimize.
enum OptimizeHit : std::int32_t {
  ohNothing = 0,
  ohNumberMarker = 1,
  ohSectionLine = 2,
  ohJunction = 3,  // already joined
};
// A mouse up at (x, y): joins a junction under it, else finds a number marker, else a line.
// section is set for number markers and lines.
std::int32_t hitTestOptimize(double x, double y, std::int32_t& section);

}  // namespace farnolia
