#pragma once

// What the section-order members of the stitch path need of the import/export window, and the
// pacing of the stitching animation.

#include <cstdint>
#include <functional>

namespace farnolia {

// Shows a value 0..9 on the import/export window's progress bar (set by the window while it
// is open; auto reverse runs without it otherwise).
extern std::function<void(int)> showImportExportProgress;

// Entries drawn per chunk of the animation: count / 75 to the nearest whole number (halves to
// the even one), at least 1.
std::int32_t animationChunkStep(std::int32_t count);
// The pause after each chunk at a slider speed 1..5: 81, 61, 41, 21, 1 ms.
std::int64_t animationDelayMs(std::int32_t speed);

}  // namespace farnolia
