#pragma once

// Removing trim lines in Optimize mode: joining the end of one section to the start of the
// next at their midpoint, "Remove All Trim Lines" and the "Show Plot Order" animation.

#include <cstdint>

namespace farnolia {

// Moves the end of section prev and the start of section next to their common midpoint
// (whole units, rounded down): the last segment of prev's rows takes it as its end, the first
// segment of next's rows as its start. Handles stay. The callers rewrite, reflatten and write
// the one undo snapshot of the user's action.
void joinSectionBreak(std::int32_t next, std::int32_t prev);

// "Remove All Trim Lines": asks whether to join the pattern's last end to its first start as
// well, joins every break, then applies the order (one undo snapshot).
void joinEndPoints();

// "Show Plot Order": draws the sections one after another in stitch order, asking before each
// break whether to remove it, then joins the breaks answered Yes (one undo snapshot). When the
// pattern was changed meanwhile (by another control while the animation ran), nothing is
// joined and the user is told so.
void showPlotOrder();

// Draws section i row by row in stitch direction, waiting Int(2000 / flatLineCount) ms a row.
void animateSection(std::int32_t i);

// Joins every break before a section whose utilFlag is 1, then applies the order.
void joinFlaggedBreaks();

}  // namespace farnolia
