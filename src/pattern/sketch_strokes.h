#pragma once

// Freehand strokes of the Sketch mode: pressing starts a stroke, dragging lays down segments of
// about the node spacing behind the mouse, releasing adds the last segment. The slot one past the
// last segment is the pending segment: its start is where the next segment will begin.

#include "patterneditor/window/editor_state.h"

namespace farnolia {

class Segment;

// What strokes and hung mirrors share: the squared distance of a step with each difference
// rounded to whole units first, and placing a segment's start or end on a mouse point.
double squaredWholeDistance(double dx, double dy);
void setStartPoint(Segment& segment, const EditorPoint& point);
void setEndPoint(Segment& segment, const EditorPoint& point);

// The rubber line from the last node to the mouse, drawn in exclusive-or.
extern EditorPoint strokeLineStart;
extern EditorPoint strokeLineEnd;

// Starts a stroke at the mouse-down point; within about 14 units of the last end it continues
// the pattern from there.
void beginStroke();
// Moves the rubber line, or lays down a segment once the mouse is beyond the node spacing.
void dragStroke();
void updateStrokeRubberLine();
// Adds the segment from the pending start to the move point (MouseState 5) or to the release
// point (6); the release ends the stroke.
void addStrokeSegment();
// Reverse: the last segment leaves the pattern (it stays in its slot).
void removeLastSegment();
// Forward: brings back the next segment removed by Reverse.
void restoreLastSegment();
// The Reverse and Forward buttons: the operation, then a pattern undo snapshot. Forward acts only
// while a removed segment can be brought back (segmentHighMark above 0).
void reverseButtonClick();
void forwardButtonClick();

}  // namespace farnolia
