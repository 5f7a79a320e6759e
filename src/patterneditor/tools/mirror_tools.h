#pragma once

// The mirror lines' count and drawing as the pattern edits use them.

#include <cstdint>

namespace farnolia {

// Counts the mirror the caller has just filled at index mirrorCount. At the limit of 1024 it
// keeps 1024 and says so ("Mirror Overflow"). Afterwards mirrorHighMark is mirrorCount - 1.
void addMirror();
// Draws mirror line `index` on the editor's drawing picture with its end nodes and handles when
// "Show Nodes" is checked, else with its handles only.
void drawMirror(std::int32_t index);
// The mirror Forward: brings back the next mirror removed since the high mark was set.
void restoreLastMirror();

}  // namespace farnolia
