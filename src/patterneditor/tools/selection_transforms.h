#pragma once

// The selection box and the Edit Pattern panel's steps on the selected segments: move (scoot),
// stretch, grow, shrink, rotate and flip, the popup flips, Copy, and fitting a pattern to the
// view. All work in place on the current buffer.
//
// A segment is selected when both its vertices have state 1; the measure also counts a segment
// with one selected vertex.

#include <cstdint>

#include "pattern/segment.h"

namespace farnolia {

class MinMaxClass;

// The measured box shared by the selection transforms, the group effects and the mirror
// transforms.
struct EffectBox {
  // 0 top (top-left to top-right), 1 right (top-right to bottom-right), 2 bottom (bottom-right
  // to bottom-left), 3 left (bottom-left to top-left).
  Segment sides[4];
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
  float width = 0, height = 0;
  float centreX = 0, centreY = 0;
  // The box for the group effects' inside test.
  float hitMinX = 0, hitMinY = 0, hitMaxX = 0, hitMaxY = 0;
  // Degrees from the centre to the corner (maxX, maxY).
  float diagonalAngle = 0;
  // First and last counted segment (or mirror); -1 and -2 when none was counted.
  std::int32_t firstSelected = -1;
  std::int32_t lastSelected = -2;
  // The centre written by measureExtents.
  float extentsCentreX = 0, extentsCentreY = 0;
};
extern EffectBox effectBox;

// The step waiting to be applied; neutral between commands.
struct TransformState {
  float moveX = 0, moveY = 0;
  float scaleX = 1, scaleY = 1;
  float angle = 0;  // degrees
  std::int32_t flipX = 1, flipY = 1;
};
extern TransformState transformState;

// Codes of transformSelection; the sign gives the direction of 1, 2, 3, 4 and 7.
enum TransformCode : std::int32_t {
  tcMoveX = 1,
  tcMoveY = 2,
  tcStretchX = 3,
  tcStretchY = 4,
  tcGrow = 5,
  tcShrink = 6,
  tcRotate = 7,
  tcFlipX = 10,
  tcFlipY = 11,
};

// Measures the selection into effectBox, grown by 10 on every side, and places the box sides.
// With nothing selected: a 20 by 20 box around the start of segment 0.
void measureSelection();
// Measures segments first..last (every one when includeAll is 1, else the selected ones) into
// the extents, width, height and extents centre of effectBox, without margin. first -1 (or
// below) measures nothing: all four extents 0.
void measureExtents(std::int32_t first, std::int32_t last, std::int32_t includeAll);
// Widens the running extents by a segment: a line by its vertices, a curve by its flattened
// points; other line types add nothing.
void widenBySegment(MinMaxClass& extents, const Segment& segment);
// Grows the extents by 10 on every side into effectBox and places the sides, centre, hit
// extents and diagonal angle from them.
void setEffectBoxFromExtents(float minX, float minY, float maxX, float maxY);

// The Edit Pattern panel's buttons and arrows: measures, steps transformState by the code with
// the step of lblScootValue(0), applies it, resets it. Takes its own undo snapshot.
//   btnGrow(0) 5, btnShrink(0) 6, btnPatHFlip ("Horiz") 10, btnPatVFlipFlip ("Vert") 11,
//   scrPatHScoot arrow value x 1, scrPatVScoot x 2, scrPatHStretch x 3, scrPatVStretch x 4,
//   scrRotate1(0) x -7.
void transformSelection(std::int32_t code);
// Applies transformState to every selected segment about the box centre and redraws. With the
// neutral state it only draws the selection. No snapshot.
void applySelectionTransform();
// The neutral state. The window calls it when the editor opens.
void resetTransformState();
// The popup menu's Flip Vertical / Flip Horizontal: flip the selected segments about the box
// centre, as the panel's flips do. Take their own undo snapshot.
void flipSelectionVertical();
void flipSelectionHorizontal();
// The panel's Copy, with reserve = segmentCount(): copies the selected segments after the last
// one, moved by (+50, -50); only the copies stay selected. Refuses ("Pattern Size Limit") when
// the pattern would pass 49,999 segments. Redraws. No snapshot.
void copySelection(std::int32_t reserve);
// The message of an operation refused because the pattern would pass the size limit.
void showPatternSizeLimit();
// Centres the whole pattern on the origin and scales its larger extent to 1440 units. Neither
// redraws nor takes a snapshot: the caller does.
void fitPatternToView();

// A stepped angle of 360 or more loses 360; one of -360 or less gains 360.
float wrappedStepAngle(float degrees);
// The step label's number; a caption that does not read as a number counts as 0.
double stepLabelValue(std::int32_t index);

}  // namespace farnolia
