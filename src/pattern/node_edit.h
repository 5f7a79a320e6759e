#pragma once

// Node selection and editing of the pattern for the editor's Edit mode, its buttons and popup
// menu, and the staged New/Clear reset. Nodes are the vertices and handles of the segments; a
// node shared by two consecutive segments is the end vertex of one and the start vertex of the
// next, and both are selected together.

#include <cstdint>
#include <string>

namespace farnolia {

// The node under the point, the last segment first: 3 start vertex, 4 end vertex, 1 handle 1,
// 2 handle 2, 0 nothing. Marks the hit point grabbed and moves the editor's mouse-down point
// onto it.
std::int32_t hitTestNodes(double x, double y);
// Moves the selected vertices (a grabbed vertex) or handles by the last mouse step.
void moveSelectedNodes();
// Box selection between the editor's mouse-down and mouse-up points, which it puts in order.
void finishBoxSelect();
// Gives every segment of the connected run around `start` the state the box gave it (code as
// returned by Segment::BoxSel), then redraws.
void selectConnectedRun(std::int32_t start, std::int16_t code);
void selectAllNodes();
// Every state of every pattern segment and mirror line back to 0. No redraw.
void unselectAllNodes();
// "Line", "Spline", "Arc" or "Parabola" for every selected segment, then redraws.
void changeSelectedLineType(const std::string& kind);
// A new segment between each pair of selected consecutive vertices; joined ones are opened to
// make room. The result is unselected.
void insertSegment();
// Removes every segment whose two vertices are selected.
void deleteSelectedNodes();
// New/Clear. With copyright notes it offers to clear everything, undo history included;
// otherwise each call clears one stage: the pattern, else the mirrors, else the bottom layer.
void resetPattern();
// Empties the pattern for a generator that replaces it. With copyright notes it first offers to
// clear them with the undo history; the mirrors and the bottom layer stay. No redraw.
void emptyPatternForGenerator();

}  // namespace farnolia
