#pragma once

// Putting the loaded pattern onto the quilt where the operator marked it: the run settings the
// stitch path needs, the placement rules by method and fill, the stitch-in-the-ditch border and
// the safety indication of the placement view.

#include <cstdint>
#include <functional>
#include <string>

namespace farnolia {

// The output area of the pattern as built for the machine window, inches: the offsets from its
// corner of smallest x and y to the centre of the pattern's extents, and its size. Only the
// Block Corner placement reads it.
struct MachineOutputExtents {
  double offsetX = 0;
  double offsetY = 0;
  double width = 0;
  double height = 0;
};
extern MachineOutputExtents machineOutputExtents;

// The point key pressed last: 1..4 for keys 1, 5, 6, 2; 0 for any other key.
extern std::int16_t placementPoint;

// The corner offset of the last One Point / Block Corner placement; (0, 0) at start.
struct CornerOffset {
  double x = 0;
  double y = 0;
};
extern CornerOffset cornerOffset;

// Copies ditchMargin, patternMargin, PreserveAngle and stitchesPerInch of SewParameters into
// thePlotObject.
void copySewParametersToPlot();

// The footer of a Four Points placement whose pattern margin leaves no room inside the points.
inline constexpr const char* kMarginTooLargeFooter = "MARGIN TOO LARGE";

// Places "a" into "b" by SewParameters' placement method and fill, and generates the stitches
// of "b". A pair the table does not hold (names compare exactly) changes nothing. Answers why
// the placement was refused ("" when it was made); a refused placement leaves "b" and the
// stitches empty.
std::string transformPattern();

// The points of the placement on the display board: the default points of the method and the
// fill in force, with the points the operator marked with the carriage laid over them. The
// defaults of One Point and Two Points follow the fill, so they are set anew whenever the
// panel places the pattern: a fill chosen after the method is honoured for every point not
// marked.

// Sets the default points of SewParameters' method and fill; nothing is marked.
void resetPlacementPoints();
// Marks point n (the point key's number) at (x, y) under the method's rules.
void markPlacementPoint(std::int16_t n, double x, double y);
// How many points were marked since the reset (for Multi-Point: the points of its outline).
std::int32_t placementPointsMarked();
// The defaults of the method and fill in force with the marks laid over them (Multi-Point,
// which has no defaults, keeps its points). A method other than the one the points were reset
// for starts from its own defaults, nothing marked.
void settlePlacementPoints();

// The ditch border: "border1" from the marked outline, moved in by the ditch margin into
// "border2", whose stitches replace "stitches" and are drawn. 1 when made, 0 without outline.
int makeDitchBorder();
// Rebuilds "border1" and makes the ditch border for an outline of three or more sides with a
// ditch margin, for Block, Tilted Block, Multi-Point and Four Points.
void updateDitchBorder();

// The machine window's side of the safety indication (its warning label and its instruction
// frame); empty until the machine window installs it.
struct SafetyStateView {
  std::function<void(bool visible)> showWarning;
  std::function<void(bool visible)> showInstructions;
};
void setSafetyStateView(SafetyStateView view);
// "out": warning shown, footer "Out of Safety Area", instructions hidden; "in": the reverse
// with "In Safety Area"; any other word only hides the warning.
void showSafetyState(const std::string& state);

// Puts the placement into the front panel's redraw (the points settled, transform, safety
// state, bold sides) with the given drawing of the placement view (none: the redraw draws no
// view).
void installPlacement(std::function<void()> drawPlacementView = {});

}  // namespace farnolia
