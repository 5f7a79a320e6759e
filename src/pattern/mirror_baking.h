#pragma once

namespace farnolia {

// Turns every mirror image into pattern segments and removes the mirrors; the result is
// unselected and redrawn. Without mirrors nothing happens.
void keepReflections();
// Replaces every mirror by a star of flakes (the Flakes count, 1 to 16) of equal length from the
// origin at equal angles, of the new-mirror type; redraws and takes an undo snapshot.
void makeFlakes();

}  // namespace farnolia
