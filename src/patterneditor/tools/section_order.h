#pragma once

// The Optimize mode's order and direction of the pattern's sections. Every change is applied at
// once: the segments are rewritten in stitch order (reversed sections reversed), flattened and
// sectioned again, and one undo snapshot is written. Between user actions section i is
// therefore stitched i-th and forward, and its number is its place in the segment list.

#include <cstdint>

namespace farnolia {

// Reverse of section i becomes the opposite.
void toggleSectionReverse(std::int32_t i);

// Reverse All: the whole pattern stitched backwards, last section first, each from its end.
void reverseSectionOrder();

// Rewrites the pattern in stitch order, reversing the segments of reversed sections. Each
// section's segments are those its rows came from; a segment without rows stays after the
// segment before it. Nothing is rewritten (false) when the sections do not describe the pattern.
bool reorderSegmentsBySequence();

// Flattens and sections the pattern, then redraws.
void reflattenPattern();
// Flattens and sections the pattern without drawing.
void sectionPattern();

// reorderSegmentsBySequence, reflattenPattern, then one undo snapshot.
void applySectionOrder();

// Target number = the label's number + d, held within 1 .. sectionCount.
void stepSectionNumber(double d);

enum class OptimizeEntry { Entered, NoSegments, TooManyRows };

// Entering Optimize mode: sets the edit mode, the target number "1" and the sections of the
// pattern. An empty pattern is not entered (the window switches to Sketch); a pattern whose
// flattening does not fit the flat line table is refused with a message and the edit mode stays.
OptimizeEntry enterOptimizeMode();

}  // namespace farnolia
