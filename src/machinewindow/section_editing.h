#pragma once

// The Optimize page's section editing: clicks on the machine view (break, path, label),
// Reverse All and Auto Reverse. Each leaves flatLines, the sections and the view rebuilt,
// except a path click, which only toggles the section's direction until the next rebuild.

#include <cstdint>

namespace farnolia {

// A click at (x, y) in view units. `targetNumber` is the target section number shown by the
// window; a label click gives that number to the section and advances it (at most
// sectionCount).
void sectionClick(double x, double y, std::int32_t& targetNumber);
void renumberSection(std::int32_t section, std::int32_t& targetNumber);

void reverseAllSections();
void autoReverseSections();
// Sets the directions of sections a and b so that the closest ends meet; `first` chooses a's
// direction too, otherwise a keeps its own.
void pairSectionDirections(std::int32_t a, std::int32_t b, bool first);

}  // namespace farnolia
