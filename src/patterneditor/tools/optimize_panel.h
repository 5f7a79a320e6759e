#pragma once

// What the pattern editor window calls in Optimize mode: its mouse handler, the panel's buttons
// and scroll bars, and the installation of the Optimize view and undo steps.

#include <cstdint>

namespace farnolia {

// The mode's mouse handler, after the window has set MouseState and the move or up point: a
// move highlights what lies under the pointer; a mouse up joins a junction, renumbers the
// clicked number marker's section with the target number, or reverses the clicked section.
// Does nothing while Show Plot Order runs.
void optimizeMouse();

// A mouse up on the number marker of section s: s takes the target number (held within 1 ..
// sectionCount first), the order is applied and the target moves on by one.
void numberSection(std::int32_t s);
// A mouse up on the line of section s: the section is stitched the other way.
void reverseSection(std::int32_t s);

// The panel's buttons: 0 "Reverse All", 1 "Remove All Trim Lines", 2 "Show Plot Order".
// Nothing happens while Show Plot Order runs.
void optimizeButton(std::int32_t index);

// The "Move Numbers" bar (0 .. 4): moves the number markers along their sections.
void moveSectionNumbers(std::int32_t value);

// The target number's small scroll bar with value v: steps the number by v when v is not 0
// (the window then sets the bar back to 0).
void stepSectionNumberBar(std::int32_t value);

// Installs the Optimize view into the pattern redraw and the Optimize steps into the pattern
// undo. Called once at start-up.
void installOptimizeTools();

}  // namespace farnolia
