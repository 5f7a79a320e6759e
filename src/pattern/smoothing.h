#pragma once

namespace farnolia {

// Pulls each selected joined node, and the closing node of a closed pattern, towards its two
// neighbouring nodes (0.333 x the sum of the three), all from the positions before the call.
// Rebuilds into the other buffer, steps the progress bar and redraws.
void smoothSelected();

}  // namespace farnolia
