#pragma once

// Ridid a ZO generators that write line figures: Spiral Stitch and Bowditches replace the
// pattern, Polygons adds a regular polygon, Triangle Templates put a triangle guide in the
// bottom layer with zero, one or two mirrors. Each reads its settings from the window's scroll
// bars in editorState. Generators that need the view's size do nothing while it has none.

#include <cstdint>

namespace farnolia {

// "Spiral Stitch" in the Ridid a ZO list; changes of scrSpirals or scrSpiralRadius. Replaces
// the pattern with 721 joined lines, empties the mirrors, turns Show Nodes off, redraws and
// takes its own undo snapshot. (Its OK button: Edit mode and a snapshot, by the window.)
void makeSpiralStitch();
// Turns (px, py) about (ox, oy) by the angle in degrees, with 0.01745 radians a degree.
void rotatePoint(float& px, float& py, float ox, float oy, float degrees);

// "Bowditches" in the list; changes of scrBowditch1..3. Replaces the pattern with the curve
// (at most 545 lines, closed at the first point past one repetition), empties the mirrors,
// turns Show Nodes off, redraws and takes its own undo snapshot.
void makeBowditch();
float bowditchX(float t);
float bowditchY(float t);
// 1 when segment `newest` closes the curve on segment `first`, else 0.
std::int32_t bowditchClosed(std::int32_t newest, std::int32_t first);

// "Polygons" in the list and changes of scrPolygons: mode 0 draws a preview of the polygon
// (radius 400 about the origin). Button OK of "Polygons": mode 1 adds its sides as selected
// lines after the pattern and switches to Edit mode; the caller then takes the snapshot. A
// pattern that cannot take every side is refused with the size-limit message.
void makePolygon(std::int32_t mode);

// Tools menu "Triangle Template 1".."3" (0, 1, 2): the bottom layer becomes a triangle guide of
// 0.9 x the smaller view size; 1 adds one double-sided mirror from the apex, 2 two from the
// base's middle, 0 leaves the mirrors. The pattern stays. No redraw (the window switches to
// Sketch mode), no snapshot.
void makeTriangleTemplate(std::int32_t templateIndex);

}  // namespace farnolia
